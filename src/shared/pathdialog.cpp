/*
 * Lets the user pick or create a folder through one picker shared by the whole run. The folder
 * list holds the current folder; the mount box and the returned path are both derived from it, so
 * moves go through the list's setDirectory and its directoryChanged signal brings the mount box
 * along. ExecutePathDialog makes the picker on first use, places it with startAt and runs it
 * modally. GetDialogPath then reads wherever the list stands, after Cancel as well as after OK, so
 * a caller has to check the result first.
 */
#include "pathdialog.h"

#include "directorylist.h"
#include "folderpaths.h"
#include "formtranslator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPathDialog *PathDialog = nullptr;

TPathDialog::TPathDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PathDialog"));
    setWindowTitle(QStringLiteral("Elérési útvonal"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    dcb = new QComboBox(this);
    dcb->setObjectName(QStringLiteral("dcb"));
    dlb = new DirectoryList(this);
    dlb->setObjectName(QStringLiteral("dlb"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("Létrehoz"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // An auto-default button takes over Enter while it has the focus; switched off here, Enter
    // stays with Rendben.
    Button1->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégsem"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto *create = new QHBoxLayout;
    create->addWidget(Edit1, 1);
    create->addWidget(Button1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dcb);
    layout->addWidget(dlb, 1);
    layout->addLayout(create);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TPathDialog::Button1Click);
    // activated reports only the user's choices, so the setCurrentIndex in syncMountBox does not
    // come back here and throw the list to the mount root.
    connect(dcb, &QComboBox::activated, this, &TPathDialog::dcbChange);
    connect(dlb, &DirectoryList::directoryChanged, this, &TPathDialog::syncMountBox);

    setFixedSize(320, 360);
    TranslateSharedForm(this, true);

    if (!PathDialog)
        PathDialog = this;
}

TPathDialog::~TPathDialog()
{
    // A second dialog never registered itself, so its end must not clear the pointer to the first.
    if (PathDialog == this)
        PathDialog = nullptr;
}

void TPathDialog::setMountRoots(const QStringList &roots)
{
    m_roots = roots;
    // Set here and not in ensureMounts, so roots given by a caller before the first show are not
    // replaced by the system's.
    m_mountsRead = true;
    dcb->clear();
    dcb->addItems(m_roots);
    // Refilling the box selects its first entry, so it is matched to the list's folder again.
    syncMountBox(dlb->directory());
}

// The mounts are read when they are first needed, not when the dialog is
// made at start-up.
void TPathDialog::ensureMounts()
{
    if (!m_mountsRead)
        setMountRoots(PickerMountRoots(SystemMounts()));
}

void TPathDialog::ensureFolder()
{
    // A folder already set is kept; the root is tried only when the home folder cannot be opened.
    if (dlb->directory().isEmpty() && !dlb->setDirectory(QDir::homePath()))
        dlb->setDirectory(QDir::rootPath());
}

void TPathDialog::showEvent(QShowEvent *event)
{
    ensureMounts();
    ensureFolder();
    QDialog::showEvent(event);
}

void TPathDialog::startAt(const QString &path)
{
    ensureMounts();
    if (!path.isEmpty()) {
        // cleanPath drops a trailing "/", so it is put back: "/a/b/" must still reach FolderPartOf
        // as a folder and not as the name "b" in "/a".
        const QString absolute =
            QDir::cleanPath(QFileInfo(path).absoluteFilePath()) +
            (path.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        const QString folder = FolderPartOf(absolute);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            // A last part that is not a folder (a file name, a folder not
            // made yet) leaves the picker on the folder holding it.
            if (!dlb->setDirectory(absolute))
                dlb->setDirectory(folder);
        }
    }
    ensureFolder();
    syncMountBox(dlb->directory());
}

void TPathDialog::dcbChange(int index)
{
    if (index >= 0 && index < m_roots.size())
        dlb->setDirectory(m_roots.at(index));
}

void TPathDialog::syncMountBox(const QString &folder)
{
    // A folder under none of the roots gives -1 and leaves the box as it was.
    const int index = int(m_roots.indexOf(MountRootOf(folder, m_roots)));
    if (index >= 0)
        dcb->setCurrentIndex(index);
}

QString TPathDialog::dialogPath(bool withSeparator) const
{
    return PathWithSeparator(dlb->directory(), withSeparator);
}

void TPathDialog::Button1Click()
{
    const QString name = Edit1->text();
    if (name.isEmpty() || dlb->directory().isEmpty())
        return;
    const QString target = QDir::cleanPath(dlb->directory() + QLatin1Char('/') + name);
    // A folder that could not be made leaves the list and the name as they
    // are, so nothing suggests it exists.
    if (!QDir().mkpath(target) || !dlb->setDirectory(target))
        return;
    Edit1->clear();
}

bool ExecutePathDialog(const QString &path)
{
    if (!PathDialog) {
        new TPathDialog; // registers itself as PathDialog
        // The dialog has no parent to delete it, so it goes while the application object still
        // exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete PathDialog; });
    }
    PathDialog->startAt(path);
    return PathDialog->exec() == QDialog::Accepted;
}

QString GetDialogPath(bool withSeparator)
{
    return PathDialog ? PathDialog->dialogPath(withSeparator) : QString();
}
