/*
 * Adds what RunSteps knows of the history to the window's own texts and decides when the button
 * can be used. Each answer is asked of RunSteps anew, so the window should call Checked and both
 * text methods after a check.
 */
#include "app/window/history_actions.h"

#include <QPushButton>
#include <QWidget>

#include "app/window/history_dialog.h"

namespace arrevance {

HistoryActions::HistoryActions(QWidget& window, RunSteps& steps)
    : QObject(&window),
      window_(window),
      steps_(steps),
      button_(new QPushButton(QString::fromUtf8("&History\u2026"), &window)) {
  setObjectName(QStringLiteral("historyActions"));
  button_->setObjectName(QStringLiteral("cmdHistory"));
  button_->setToolTip(QStringLiteral("The recorded checks of this database, any two compared"));
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setEnabled(false);
  connect(button_, &QPushButton::clicked, this, [this] { ShowHistory(); });
}

QString HistoryActions::SummaryText(const QString& summary) const {
  QString since = QString::fromStdString(steps_.SinceLine());
  // Joins the two texts with a line break only when both have something to say.
  if (since.isEmpty()) return summary;
  if (summary.isEmpty()) return since;
  return summary + QLatin1Char('\n') + since;
}

QString HistoryActions::StatusText(const QString& status) const {
  QString text = status;
  for (const std::string& message : steps_.HistoryMessages()) {
    if (!text.isEmpty()) text += QStringLiteral(" ");
    text += QString::fromStdString(message);
  }
  return text;
}

void HistoryActions::Checked(bool checked) { button_->setEnabled(checked && steps_.HistoryFile().has_value()); }

void HistoryActions::ShowHistory() {
  // Asked again at the click, since the history may have gone since the button was enabled.
  const std::optional<std::filesystem::path> file = steps_.HistoryFile();
  if (!file) return;
  frmHistory dialog(*file, steps_.HistoryDatabasePath(), &window_);
  if (run_dialog_) {
    run_dialog_(dialog);
  } else {
    dialog.exec();
  }
}

}  // namespace arrevance
