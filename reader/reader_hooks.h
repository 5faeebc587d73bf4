// ReaderHooks: the one point where a build of the reader program for the
// tests may act, right after the reader has confined itself and before it
// reads the file (a call the confinement forbids, a page read made to
// fail). The shipped reader links reader_hooks.cc, which does nothing.
#ifndef ARREVANCE_READER_READER_HOOKS_H_
#define ARREVANCE_READER_READER_HOOKS_H_

namespace arrevance::jet {

void AfterReaderConfined();

}  // namespace arrevance::jet

#endif  // ARREVANCE_READER_READER_HOOKS_H_
