/*
 * Builds a modal dialog with a label, a list and three buttons, and asks through it which group is
 * meant. One instance can serve many questions: the constructor makes the controls once, and
 * choose() refills the list and the label before each run. The answer comes back in two parts, the
 * modal result and the selected text.
 */
#include "newschoosegroup.h"

#include "frame/messagetable.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TNEWSChooseNewsGroup> NEWSChooseNewsGroup;

TNEWSChooseNewsGroup::TNEWSChooseNewsGroup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    // The first instance becomes the shared one; later ones leave the pointer alone. QPointer
    // turns null when that dialog is destroyed.
    if (!NEWSChooseNewsGroup)
        NEWSChooseNewsGroup = this;
    setObjectName(QStringLiteral("NEWSChooseNewsGroup"));
    setWindowTitle(QStringLiteral("Kérem válasszon a listából"));
    setModal(true);

    cim = new QLabel(this);
    cim->setObjectName(QStringLiteral("cim"));
    cim->setWordWrap(true);
    cim->setTextFormat(Qt::PlainText);
    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setSelectionMode(QAbstractItemView::SingleSelection);

    auto button = [this](const char *name, const char *caption, int result) {
        return ModalResultButton(this, name, QString::fromUtf8(caption), result, false);
    };
    OKBtn = button("OKBtn", "Kiválaszt", mrOk);
    Button1 = button("Button1", "Automatikusan az első választás", mrIgnore);
    Button2 = button("Button2", "Mindig ezt válassza, ha szerepel a listában", mrYesToAll);
    OKBtn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cim);
    layout->addWidget(lista, 1);
    auto *buttons = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(OKBtn);
    buttons->addLayout(top);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    resize(420, 320);

    TranslateComponentTexts(this, true);
}

QString TNEWSChooseNewsGroup::selectedGroup() const
{
    const QList<QListWidgetItem *> selected = lista->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int TNEWSChooseNewsGroup::choose(const QStringList &groups, const QString &subject, QString *group)
{
    lista->clear();
    lista->addItems(groups);
    // Preselects the first group, so confirming at once returns it; an empty list leaves *group
    // empty.
    if (lista->count() > 0)
        lista->setCurrentRow(0);
    cim->setText(MessageTable::instance().format(427, {subject}));
    // QDialog gives 0 when it is rejected, which the test below turns into mrCancel. *group is
    // filled even then, so a caller has to look at the result first.
    int result = answerHook ? answerHook(*this) : exec();
    // Escape and the window button are a close like any other.
    if (result != mrOk && result != mrIgnore && result != mrYesToAll)
        result = mrCancel;
    *group = selectedGroup();
    return result;
}
