#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class DbDatabase;
class DbSession;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// "Kapcsolódás": connects a database window's connection through an alias of
// the engine's configuration or through a driver with a parameter list,
// creates, changes and deletes aliases and exports a connection into an INI
// file. Made once and kept for the whole run; ShowConnect is its one entry.
//
// Passwords are shown nowhere: the parameter grid and the tree leave them
// out, aliases never keep them, and the connection holds the one typed only
// while it is open.
class TDAVidarConnect : public QDialog
{
    Q_OBJECT

public:
    explicit TDAVidarConnect(QWidget *parent = nullptr);
    ~TDAVidarConnect() override;

    enum class Outcome { Connected, Cancelled, Failed };

    // Fills the dialog for the session (nullptr: the engine's default session)
    // and the connection, shows it and connects. *database may be replaced by
    // a connection of another name of the same session (the connection is
    // known by its database name, which connecting may change). Failed: the
    // dialog was left after a connection failed, *error saying why; Cancelled:
    // it was left without trying.
    Outcome ShowConnect(DbSession *session, DbDatabase **database, QString *error = nullptr);

    void cbAliasChange();
    void cbAliasContextPopup();
    void cbDriverChange();
    void tvDblClick(QTreeWidgetItem *item);
    void btnConnetParamsClick();
    void btnALiasCreateClick();
    void btnDoAliasCreateClick();
    void btnDeleteAliasClick();
    void Button1Click();
    void doConnect();

    // The grid's rows as "name=value" lines; filling replaces every row.
    QStringList gridLines() const;
    void fillGrid(const QStringList &lines);
    void clearGrid();

    // The INI file's name; a file dialog unless a test sets it.
    std::function<QString()> iniFileDialog;

    QWidget *pnl0 = nullptr;
    QWidget *pnl2 = nullptr;
    QWidget *pnl3 = nullptr;
    QWidget *pnl4 = nullptr;
    QWidget *pnl5 = nullptr;
    QTreeWidget *tv = nullptr;
    QComboBox *cbAlias = nullptr;
    QComboBox *cbDriver = nullptr;
    QPushButton *btnConnetParams = nullptr;
    QPushButton *btnDeleteAlias = nullptr;
    QTableWidget *Params = nullptr;
    QPushButton *btnALiasCreate = nullptr;
    QPushButton *Button1 = nullptr;
    QComboBox *cbNewAlias = nullptr;
    QPushButton *btnDoAliasCreate = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refillAliases();
    void rebuildTree();
    void layoutPanels();
    void togglePanel(QPushButton *button, QWidget *panel, bool focusGrid);
    bool connectDatabase(QString *error);
    // The connection of the session named name, made when needed.
    DbDatabase *databaseNamed(const QString &name);

    DbSession *m_session = nullptr;
    DbDatabase **m_database = nullptr;
    QString m_lastError;
};

// The one connect dialog of the program (set by the first one made).
extern TDAVidarConnect *DAVidarConnect;
