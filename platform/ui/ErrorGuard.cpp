/*
 * Funnels errors to one replaceable presenter: guarded() turns an escaped exception into
 * showErrorBox(), which titles the message with the program name, ends it with a full stop where
 * needed and passes both to the current presenter. By default that presenter is a modal critical
 * message box in the application's own dialog frame.
 */
#include "platform/ui/ErrorGuard.h"

#include "platform/db/DbError.h"
#include "platform/ui/DialogFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace yvo::ui {

namespace {

void showInMessageBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow(),
                    dialogFrameFlags(Qt::Dialog));
    addOwnDialogFrame(box);
    box.exec();
}

ErrorPresenter& presenter() {
    static ErrorPresenter current = showInMessageBox;
    return current;
}

} // namespace

QString applicationTitle() {
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}

QString applicationTitleFor(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).fileName();
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    return stem.left(1) + stem.mid(1).toLower();
}

// "Disk full" ends in l, which sorts after '.', and becomes "Disk full."; "Done." and "Failed!"
// stay as they are, as '!' sorts before '.'.
QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message) {
    presenter()(applicationTitle(), errorBoxText(message));
}

ErrorPresenter setErrorPresenter(ErrorPresenter replacement) {
    ErrorPresenter previous = std::move(presenter());
    // A null replacement brings back the message box, so a presenter is always set.
    presenter() = replacement ? std::move(replacement) : ErrorPresenter(showInMessageBox);
    return previous;
}

void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const db::Cancelled&) {
        // The user stopped it: nothing to tell.
    } catch (const std::exception& error) {
        showErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("An unexpected error occurred"));
    }
}

} // namespace yvo::ui
