/*
 * Builds the whole dialog in its constructor from one set of notes, which must already have been
 * found. The notes are rendered twice, as separate rows for the list and as one text held in
 * text_, so copying doesn't read the widgets back. Afterwards only the two button connections do
 * anything.
 */
#include "app/window/notes_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/notes_text.h"
#include "app/window/screen_text.h"
#include "errors/message_sink.h"

namespace arrevance {

frmNotes::frmNotes(const DataNotes& notes, QWidget* parent) : QDialog(parent), text_(NotesText(notes)) {
  setObjectName(QStringLiteral("frmNotes"));
  setWindowTitle(QStringLiteral("%1 - notes on the data").arg(QString::fromUtf8(kApplicationTitle)));

  auto* heading =
      new QLabel(QString::fromUtf8(kNotesHeading.data(), static_cast<qsizetype>(kNotesHeading.size())), this);
  heading->setObjectName(QStringLiteral("lblNotesHeading"));
  heading->setTextFormat(Qt::PlainText);

  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("lstNotes"));
  list->setWordWrap(true);
  list->setTextElideMode(Qt::ElideNone);
  // With eliding off and no sideways scrolling, word wrap is what keeps the end of a long note
  // readable.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const std::string& line : NoteLines(notes)) list->addItem(QString::fromStdString(line));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("cmdCopyNotes"));
  copy->setToolTip(QStringLiteral("Copy the notes"));
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("cmdClose"));
  // The standard Close button has the reject role, so clicking it arrives here as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(ScreenText(text_)); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(list, 1);
  layout->addWidget(buttons);

  // Wide enough for a note of ordinary length on one line, within the screen.
  const int wanted_width = list->fontMetrics().averageCharWidth() * 100;
  // The wanted size is about 100 average characters by 16 lines: at 7 and 15 pixels that is 700 by
  // 240.
  QSize wanted(wanted_width, list->fontMetrics().height() * 16);
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen()) {
    wanted = wanted.boundedTo(screen->availableSize() * 9 / 10);
  }
  // The minimum hint is applied after the screen limit and so wins over it; the other way round, a
  // small screen could squeeze the buttons and heading below what they need.
  resize(wanted.expandedTo(minimumSizeHint()));
}

}  // namespace arrevance
