// A table of parameter rows as the widget parameters show them: a name
// column and a value column whose cell is each row's own, and a delegate
// that answers the panel cells' messages the way the parameter popovers do.
#pragma once

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/CoreFoundation/NSArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ParameterRows : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
    NS_DECLARE_CLASS(ParameterRows, NSObject)
public:
    ParameterRows() : m_cells(NSRetain(NSMutableArray::array())), m_values(NSRetain(NSMutableArray::array())) {}

    // A row with its value cell (retained) and value.
    void add(NSCell* cell, id value)
    {
        m_cells->addObject(cell);
        m_values->addObject(value);
    }
    void replaceCell(NSInteger row, NSCell* cell) { m_cells->replaceObjectAtIndex(NSUInteger(row), cell); }
    id value(NSInteger row) const { return m_values->objectAtIndex(NSUInteger(row)); }

    NSInteger numberOfRowsInTableView(NSTableView*) override { return NSInteger(m_cells->count()); }
    id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        if (column->identifier()->isEqualToString("name"_ns))
            return NSString::stringWithFormat("parameter %ld", long(row));
        return value(row);
    }
    void tableViewSetObjectValueForTableColumnRow(NSTableView*, id value, NSTableColumn* column, NSInteger row) override
    {
        stored.push_back(std::string(column->identifier()->UTF8String()) + "@" + std::to_string(row));
        m_values->replaceObjectAtIndex(NSUInteger(row), value);
    }
    NSCell* tableViewDataCellForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        if (!column || !column->identifier()->isEqualToString("value"_ns))
            return nullptr;
        return static_cast<NSCell*>(m_cells->objectAtIndex(NSUInteger(row)));
    }

    // The parameter popovers' answers: what reached them, with the selected row.
    void fontCellValueChanged(id manager)
    {
        messages.push_back("font@" + std::to_string(table->selectedRow()));
        fontManagers.push_back(manager);
    }
    void pathCellValueChanged(id path)
    {
        messages.push_back("path@" + std::to_string(table->selectedRow()) + "=" +
                           static_cast<NSString*>(path)->UTF8String());
    }
    void pathCellWillOpenPanel(id) { messages.push_back("will open"); }
    void pathCellDidClosePanel(id) { messages.push_back("did close"); }

    NSTableView* table = nullptr;   // not retained
    std::vector<std::string> stored;
    std::vector<std::string> messages;
    std::vector<id> fontManagers;

protected:
    ~ParameterRows() override
    {
        NSRelease(m_cells);
        NSRelease(m_values);
    }

private:
    NSMutableArray* m_cells;
    NSMutableArray* m_values;
};

// A window with a scrolled table of a name and a value column; the test
// adds rows to `rows` and reloads.
class CellTableFixture : public testing::Test {
protected:
    void SetUp() override
    {
        window = ControlsTest::makeWindow(NSMakeRect(100, 100, 320, 200));
        rows = new ParameterRows;
        scroll = new NSScrollView(NSMakeRect(0, 0, 320, 200));
        table = new NSTableView(NSMakeRect(0, 0, 320, 200));
        rows->table = table;
        auto* name = new NSTableColumn("name"_ns);
        name->setWidth(120);
        auto* value = new NSTableColumn("value"_ns);
        value->setWidth(180);
        table->addTableColumn(name);
        table->addTableColumn(value);
        name->release();
        value->release();
        table->setDataSource(rows);
        table->setDelegate(rows);
        scroll->setDocumentView(table);
        window->contentView()->addSubview(scroll);
    }
    void TearDown() override
    {
        closeTable();
        NSRelease(rows);
    }
    // Frees the table as a closing popover does; the rows stay.
    void closeTable()
    {
        if (table) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
            window->orderOut(nullptr);
            scroll->removeFromSuperview();
            scroll->release();
            table->release();
            window->release();
            table = nullptr;
            rows->table = nullptr;
        }
    }
    NSPoint in(NSInteger column, NSInteger row) const
    {
        const NSRect cell = table->frameOfCellAtColumn(column, row);
        return NSMakePoint(NSMidX(cell), NSMidY(cell));
    }
    void clickCell(NSInteger column, NSInteger row) { ControlsTest::click(table, in(column, row)); }

    NSWindow* window = nullptr;
    ParameterRows* rows = nullptr;
    NSScrollView* scroll = nullptr;
    NSTableView* table = nullptr;
};
