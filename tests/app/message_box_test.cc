// The message boxes: modal, OK only, no icon, titled "Arrevance", plain
// text with the core's CR LF breaks as line breaks; shown and dismissed one
// after another in the order they are asked for.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "app/window/message_box_sink.h"

namespace arrevance {

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // A message has the standard warning icon, a failure (ShowError) the
  // error icon; both are modal, OK only.
  void BoxIsModalOkOnlyWithTheStandardIcon() {
    std::vector<QMessageBox::Icon> icons;
    MessageBoxSink sink([&](QMessageBox& box) {
      icons.push_back(box.icon());
      QCOMPARE(box.windowTitle(), QString("Arrevance"));
      QCOMPARE(box.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(box.buttons().size(), 1);
      QCOMPARE(box.windowModality(), Qt::ApplicationModal);
      QCOMPARE(box.text(), QString("General Errors...\n\n3024 - Could not find file.\n\n"));
    });
    sink.ShowError("General Errors...\r\n\r\n3024 - Could not find file.\r\n\r\n");
    sink.ShowMessage("General Errors...\r\n\r\n3024 - Could not find file.\r\n\r\n");
    QCOMPARE(icons, (std::vector<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Warning}));
  }

  void TextIsShownAsWritten() {
    QString shown;
    MessageBoxSink sink([&](QMessageBox& box) {
      QCOMPARE(box.textFormat(), Qt::PlainText);
      shown = box.text();
    });
    sink.ShowMessage("Unable to access \r\n<b>S:\\Data\\property.mdb</b>\r\nReverting back to \r\n\u00e9t\u00e9");
    QCOMPARE(shown,
             QString::fromUtf8("Unable to access \n<b>S:\\Data\\property.mdb</b>\nReverting back to \n\u00e9t\u00e9"));
  }

  // Its line breaks stay; what would act instead of showing is escaped.
  void ControlCharactersAreShownEscaped() {
    QString shown;
    MessageBoxSink sink([&](QMessageBox& box) { shown = box.text(); });
    sink.ShowMessage("Unable to access \r\n/tmp/\x1b[2J\a\xE2\x80\xAEKCAB\rx.mdb");
    QCOMPARE(shown, QString::fromUtf8("Unable to access \n/tmp/\\x1b[2J\\x07\\u202eKCAB\\rx.mdb"));
  }

  void MessagesComeInTheOrderShown() {
    QStringList shown;
    MessageBoxSink sink([&](QMessageBox& box) { shown.append(box.text()); });
    for (const char* text : {"first", "second", "third"}) sink.ShowMessage(text);
    QCOMPARE(shown, (QStringList{"first", "second", "third"}));
  }

  // Without an answerer the box really runs modally, and ShowMessage returns
  // only when OK has been pressed.
  void RealBoxWaitsForOk() {
    MessageBoxSink sink;
    QWidget owner;
    owner.show();
    sink.SetParentWindow(&owner);
    QString seen;
    bool pressed = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      poll.stop();
      seen = box->text();
      QCOMPARE(box->parentWidget(), &owner);
      pressed = true;
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(10);
    sink.ShowMessage("Unable to start ostrelle database.");
    QVERIFY(pressed);
    QCOMPARE(seen, QString("Unable to start ostrelle database."));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }
};

}  // namespace arrevance

QTEST_MAIN(arrevance::MessageBoxTest)
#include "message_box_test.moc"
