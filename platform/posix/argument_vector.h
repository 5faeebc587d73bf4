// The argument and environment vectors exec and posix_spawn take: pointers
// to each text's characters, then a null pointer.
#ifndef ARREVANCE_PLATFORM_POSIX_ARGUMENT_VECTOR_H_
#define ARREVANCE_PLATFORM_POSIX_ARGUMENT_VECTOR_H_

#include <string>
#include <vector>

namespace arrevance::platform {

// REQUIRES: texts outlives the result and is not changed meanwhile.
inline std::vector<char*> ArgumentVector(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_POSIX_ARGUMENT_VECTOR_H_
