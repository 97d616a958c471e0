// The combo box's list: an editable QComboBox in the view's widget that
// holds the field's own line editor.
#include "Platform/AppKit/NSComboBox.h"

#include "Platform/AppKit/Qt/NSTextFieldQt.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/CoreFoundation/NSArray.h"

#include <QComboBox>
#include <QPointer>

struct NSComboBox::List {
    NSComboBox* box = nullptr;
    QPointer<QComboBox> combo;
    bool updating = false;   // the box refills the list; no choice to report
};

NSComboBox::NSComboBox() : NSComboBox(NSZeroRect) {}

NSComboBox::NSComboBox(NSRect frame) : NSTextField(frame), m_items(new NSMutableArray), m_list(std::make_unique<List>())
{
    m_list->box = this;
    Editor* field = editor();
    auto* combo = new QComboBox(impl()->widget);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);   // typed text is the field's value, not a new item
    combo->setLineEdit(field->line);   // the combo box owns the line editor from here on
    combo->setFont(field->line->font());
    m_list->combo = combo;
    field->frame = combo;
    QObject::connect(combo, &QComboBox::activated, combo, [list = m_list.get()](int index) {
        if (!list->updating)
            list->box->itemChosen(index);
    });
    listChanged();
    combo->show();
}

NSComboBox::~NSComboBox()
{
    delete m_list->combo.data();   // and the line editor with it, before the field lets go of it
    NSRelease(m_items);
}

void NSComboBox::listChanged()
{
    QComboBox* combo = m_list->combo;
    if (!combo)
        return;
    m_list->updating = true;
    QStringList texts;
    for (id item : *m_items)
        texts.append((item->isKindOfClass(NSString::classObject()) ? static_cast<NSString*>(item) : item->description())
                         ->qString());
    combo->clear();
    combo->addItems(texts);
    combo->setMaxVisibleItems(int(m_visibleItems));
    combo->setCurrentIndex(int(m_selected));
    m_list->updating = false;
    updateEditor();   // the list changed the editor's text; the field's value stands
}
