#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The archive windows' progress display in the first panel of the main
// window's status bar: `ExtractPanel` with `ExtractLabel` and
// `ExtractProgress` follows a file-by-file operation, `ZIPProgress` the
// library call in progress. It shows only while an operation runs and belongs
// to the window that started the latest one; the others' reports are ignored.
class ArchiveStatus : public QWidget
{
    Q_OBJECT

public:
    // The display in panel 0 of the main window's status bar, made on first
    // use; null when there is no main window.
    static ArchiveStatus *instance();

    // An operation of owner starts: ZIPProgress shows at 0, and ExtractPanel
    // with it when withPanel, counting up to maximum.
    void begin(QObject *owner, bool withPanel, int maximum);
    // Step `step` of `total` is under way; text goes to ExtractLabel.
    void setStep(QObject *owner, int step, int total, const QString &text);
    void setZipProgress(QObject *owner, int percent);
    // The owner's operation has ended: the display hides.
    void end(QObject *owner);
    QObject *owner() const { return m_owner; }

    QWidget *ExtractPanel = nullptr;
    QLabel *ExtractLabel = nullptr;
    QProgressBar *ExtractProgress = nullptr;
    QProgressBar *ZIPProgress = nullptr;

private:
    explicit ArchiveStatus(QWidget *panel);

    QPointer<QObject> m_owner;
    QString m_statusText;
    bool m_withPanel = false;
};
