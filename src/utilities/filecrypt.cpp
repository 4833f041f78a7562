/*
 * Runs one encryption or decryption at a time from a modal dialog, on a worker thread that touches
 * no widget. startJob() copies the field values, locks the fields and starts the thread; the
 * worker writes its progress and outcome into a shared Run. A timer polls that progress in the GUI
 * thread, and the thread's finished signal leads to finishJob(), which unlocks the window, reports
 * the outcome and emits jobFinished. m_thread marks the busy state from startJob() until
 * finishJob(), and closing is refused in between.
 */
#include "filecrypt.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

TFileCrypt *FileCrypt = nullptr;

namespace {
const QString kTwoBreaks = QStringLiteral("\r\r");
constexpr int kProgressSteps = 1000;
} // namespace

// What the worker thread and the window share: the progress as the job
// reports it, and the outcome once the thread has finished.
struct TFileCrypt::Run
{
    // Written in the worker while showProgress() reads them in the GUI thread, so both are atomic.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    // Not atomic: the worker fills it before the thread finishes, and finishJob() reads it after
    // that.
    CryptJobResult result;
};

TFileCrypt::TFileCrypt(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    FileCrypt = this;
    setObjectName(QStringLiteral("FileCrypt"));
    setWindowTitle(QStringLiteral("Titkosítás"));
    setModal(true);

    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    auto *Label1 = label("Label1", QStringLiteral("Állomány:"));
    filename = new QLineEdit(this);
    filename->setObjectName(QStringLiteral("filename"));
    filename->setMinimumWidth(300);
    Label1->setBuddy(filename);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));

    auto *Label2 = label("Label2", QStringLiteral("Kérem adja meg a jelszavát:"));
    psw = new QLineEdit(this);
    psw->setObjectName(QStringLiteral("psw"));
    psw->setEchoMode(QLineEdit::Password);
    Label2->setBuddy(psw);
    auto *Label3 = label("Label3", QStringLiteral("Kérem adja meg a jelszavát mégegyszer:"));
    psw2 = new QLineEdit(this);
    psw2->setObjectName(QStringLiteral("psw2"));
    psw2->setEchoMode(QLineEdit::Password);
    Label3->setBuddy(psw2);

    cbLeave = new QCheckBox(QStringLiteral("Eredeti állomány megtartása"), this);
    cbLeave->setObjectName(QStringLiteral("cbLeave"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kProgressSteps);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(12);

    auto *Label4 = label("Label4", QStringLiteral("Provider name:"));
    Label5 = label("Label5", QString());
    auto *Label7 = label("Label7", QStringLiteral("Crypt version:"));
    Label6 = label("Label6", QString());

    Button1 = new QPushButton(QStringLiteral("Titkosítás"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Without auto-default, Enter pressed on either job button goes to the default button OKBtn
    // and does not start a job.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Titkosítás feloldása"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("Bezárás"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 2);
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(2);
    fileRow->addWidget(filename, 1);
    fileRow->addWidget(SpeedButton1);
    grid->addLayout(fileRow, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(psw, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(psw2, 3, 1);
    grid->addWidget(cbLeave, 4, 0, 1, 2);
    grid->addWidget(ProgressBar1, 5, 0, 1, 2);

    auto *info = new QGridLayout;
    info->addWidget(Label4, 0, 0);
    info->addWidget(Label5, 0, 1);
    info->addWidget(Label7, 1, 0);
    info->addWidget(Label6, 1, 1);
    info->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);

    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addSpacing(6);
    column->addLayout(info);
    column->addSpacing(6);
    column->addLayout(buttons);
    // The layout keeps the window at its size hint, so it adapts when showEvent() fills the labels
    // or a translated text is longer.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFileCrypt::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TFileCrypt::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFileCrypt::Button2Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &TFileCrypt::showProgress);

    TranslateComponentTexts(this, true);
}

// A running job is waited for, so destruction can block the GUI thread for as long as the job
// takes. finishJob() does not run for it: its call is queued to this object and dropped with it.
TFileCrypt::~TFileCrypt()
{
    if (FileCrypt == this)
        FileCrypt = nullptr;
    // A job half done would leave its temporary output behind: let it end.
    if (QThread *thread = m_thread.data()) {
        thread->wait();
        delete thread;
    }
}

void TFileCrypt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Label5->setText(Secret1.ProviderName());
    Label6->setText(Secret1.Version());
}

// Escape comes through here without a close event, so the busy test is needed in this method as
// well as in closeEvent().
void TFileCrypt::reject()
{
    if (isBusy())
        return;
    QDialog::reject();
}

void TFileCrypt::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFileCrypt::SpeedButton1Click()
{
    const QStringList filters = DocumentDispatcher::fileFilters();
    QFileDialog dialog(this, DocumentDispatcher::dialogTitle(QStringLiteral("od")));
    FileDialogs::prepare(&dialog);
    dialog.setObjectName(QStringLiteral("od"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // The last filter is preselected; last() needs a non-empty list, so fileFilters() has to
    // supply at least one.
    dialog.selectNameFilter(filters.last());
    if (!filename->text().isEmpty())
        dialog.selectFile(filename->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        filename->setText(dialog.selectedFiles().first());
}

// The two password fields are compared before any thread starts, since a typing slip would encrypt
// the file with a password the user does not know.
void TFileCrypt::Button1Click()
{
    if (psw->text() != psw2->text()) {
        // The fields stay as they are for a second try.
        ShowMessageDialog(MessageTable::instance().format(101, {kTwoBreaks}), MsgDlgType::Error,
                          mbOK);
        return;
    }
    startJob(true);
}

// Decryption ignores psw2: a differing second field does not stop it.
void TFileCrypt::Button2Click()
{
    startJob(false);
}

// OKBtn is in the list because its accept() path has no busy test of its own; the disabled button
// is what holds it back.
void TFileCrypt::setBusy(bool busy)
{
    for (QWidget *w : std::initializer_list<QWidget *>{filename, SpeedButton1, psw, psw2, cbLeave,
                                                       Button1, Button2, OKBtn})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFileCrypt::startJob(bool encrypt)
{
    if (isBusy())
        return;
    // Shared ownership: the worker's closure, the finished handler and m_run each hold the Run, so
    // it lasts until the last of them lets go.
    auto run = std::make_shared<Run>();
    // Widgets belong to the GUI thread, so the worker gets copies of their values taken now; later
    // changes do not reach it.
    const QString file = filename->text();
    const QString password = psw->text();
    const QString passwordAgain = psw2->text();
    const bool keep = cbLeave->isChecked();
    const QString keyFormat = Secret1.KeyFormat();
    // The worker has its own TSecret: one object per thread.
    QThread *thread =
        QThread::create([run, encrypt, file, password, passwordAgain, keep, keyFormat] {
            TSecret secret;
            secret.SetKeyFormat(keyFormat);
            const TSecret::Progress progress = [run](qint64 done, qint64 total) {
                run->total.store(total);
                run->done.store(done);
            };
            run->result = encrypt
                              ? RunEncryptJob(secret, file, password, passwordAgain, keep, progress)
                              : RunDecryptJob(secret, file, password, keep, progress);
        });
    thread->setObjectName(QStringLiteral("FileCryptJob"));
    m_thread = thread;
    m_run = run;
    // Both handlers are connected before start(), so even a job that ends at once is noticed. With
    // this as context, finishJob() runs in the GUI thread, where widgets may be touched.
    connect(thread, &QThread::finished, this, [this, run] { finishJob(run); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    ProgressBar1->setValue(0);
    setBusy(true);
    m_progressTimer.start();
    thread->start();
}

void TFileCrypt::showProgress()
{
    if (!m_run)
        return;
    const qint64 total = m_run->total.load();
    const qint64 done = m_run->done.load();
    // Multiplying before dividing keeps the fraction in integer arithmetic: 512 of 2048 gives 512
    // * 1000 / 2048 = 250. A total of 0, as before the first report, shows an empty bar.
    ProgressBar1->setValue(total > 0 ? int(done * kProgressSteps / total) : 0);
}

void TFileCrypt::finishJob(const std::shared_ptr<Run> &run)
{
    m_progressTimer.stop();
    // Cleared before the message opens: isBusy() turns false, and the thread object, due for
    // deleteLater(), is no longer referenced.
    m_thread = nullptr;
    m_run.reset();
    setBusy(false);
    const CryptJobResult &result = run->result;
    ProgressBar1->setValue(result.ok() ? kProgressSteps : 0);
    // Both fields are cleared after a failure too, so another attempt needs the password typed
    // again.
    psw->clear();
    psw2->clear();

    const MessageTable &table = MessageTable::instance();
    QString text;
    switch (result.message) {
    case 99:
    case 102:
        text = table.format(result.message, {kTwoBreaks, QString(kTwoBreaks + result.fileName)});
        break;
    case 100:
        // The built-in text has no place for the reason; it follows the text.
        text = table.text(100).contains(u'%')
                   ? table.format(100, {QString(kTwoBreaks + result.error)})
                   : table.text(100) + kTwoBreaks + result.error;
        break;
    case 101:
        text = table.format(101, {kTwoBreaks});
        break;
    // Any number without a case of its own, 103 included, is shown with text 103 and the error
    // reason.
    default:
        text = table.format(103, {QString(kTwoBreaks + result.error)});
        break;
    }
    // A success is told as news; only the failures come in an error box.
    const bool success = result.message == 99 || result.message == 102;
    // If the dialog is deleted while the message is open, self turns null and no signal is emitted
    // from the dead object.
    const QPointer<TFileCrypt> self(this);
    ShowMessageDialog(text, success ? MsgDlgType::Information : MsgDlgType::Error, mbOK);
    if (self)
        Q_EMIT jobFinished(result.message);
}
