#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

// The cross-post question of the news import: which of the groups an
// article lists it is filed under, or the first group from now on, or this
// group whenever an article lists it.
class TNEWSChooseNewsGroup : public QDialog
{
    Q_OBJECT

public:
    explicit TNEWSChooseNewsGroup(QWidget *parent = nullptr);

    // Lists the groups with the first selected, names the article in the
    // label and asks. Returns the modal result (1 "Kiválaszt", 5 the first
    // group from now on, 10 always this group, 2 when closed otherwise) and
    // the selected group in *group.
    int choose(const QStringList &groups, const QString &subject, QString *group);

    // Tests and the benchmark answer here instead of the modal loop; the
    // dialog comes filled.
    static inline std::function<int(TNEWSChooseNewsGroup &)> answerHook;

    // The group selected in the list; empty when none.
    QString selectedGroup() const;

    QLabel *cim = nullptr;
    QListWidget *lista = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};

// The one instance, made when the news commands are registered.
extern QPointer<TNEWSChooseNewsGroup> NEWSChooseNewsGroup;
