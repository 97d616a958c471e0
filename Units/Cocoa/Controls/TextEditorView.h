// NSTextEditorView: a text view showing the contents of one file: RTF as
// rich text, any other text as plain text in the encoding found when it was
// read (a file without a known extension is shown when its contents are
// text); it can follow changes made to the file outside and show line
// numbers in a vertical ruler. Its owners save: they read the text and
// textEncoding back.
//
// Following outside changes (setTrackExternalChanges:) never drops what the
// user typed: a change reloads only a view without unsaved edits, and a
// change that leaves the file equal to the view (the owner's own save)
// reloads nothing and counts the view as saved. The monitor follows the path
// when it changes. The monitor refers to the view weakly, so a closed editor
// is freed with its monitor. Main thread only.
#pragma once

#include "Platform/AppKit/NSTextView.h"

class NSURL;
class TFileMonitor;
class TLineNumberRulerView;

class NSTextEditorView : public NSTextView {
    NS_DECLARE_CLASS(NSTextEditorView, NSTextView)
public:
    NSTextEditorView();
    explicit NSTextEditorView(NSRect frame);   // initWithFrame:

    void awakeFromNib();
    // No spelling or grammar checking, no quote substitution; the view is
    // its storage's delegate.
    void setup();

    NSString* filePath() const { return m_filePath; }
    // Retains the path and loads the file (a missing one keeps the text).
    void setFilePath(const NSString* path);
    NSURL* fileURL() const;   // autoreleased; nil without a path
    // The encoding to save the text in: the one found at the last plain-text
    // load, else UTF-8 (text set by code, RTF or an unknown type).
    NSStringEncoding textEncoding() const;
    // The encoding found at the last plain-text load; 0 otherwise.
    NSStringEncoding detectedEncoding() const { return m_encoding; }
    // Whether the text was changed since it last matched the file.
    BOOL hasUnsavedEdits() const { return m_edited; }

    // Loads the file again, replacing the text (the caller asked for it).
    void reload();

    // YES watches the file (when it exists) for changes; NO stops watching.
    void setTrackExternalChanges(BOOL flag);
    TFileMonitor* fileMonitor() const { return m_fileMonitor; }
    // The monitor's report: the file's modification date changed.
    void directoryMonitorPathChanged(id path);

    // Numbers the lines in the enclosing scroll view's vertical ruler.
    void setEnableLineNumbers(BOOL flag);
    TLineNumberRulerView* lineNumberView() const { return m_lineNumberView; }

    // The storage's delegate: each edit not made by a load is unsaved.
    void textStorageWillProcessEditing(id notification);
    void textStorageDidProcessEditing(id notification);

protected:
    ~NSTextEditorView() override;
    void dealloc() override;

private:
    enum class Kind { None, Rich, Plain, Other };
    struct Contents;
    Kind kindOfFile() const;
    // Reads the file as it would be shown; false when it cannot be.
    bool readContents(Contents& contents, bool alertOnFailure) const;
    void show(const Contents& contents);
    bool equalsView(const Contents& contents) const;
    void dropMonitor();

    TLineNumberRulerView* m_lineNumberView = nullptr;   // retained
    NSString* m_filePath = nullptr;   // retained
    NSStringEncoding m_encoding = 0;
    TFileMonitor* m_fileMonitor = nullptr;   // owned
    NSObject* m_monitorLink = nullptr;   // retained; the monitor's delegate
    BOOL m_loading = NO;
    BOOL m_edited = NO;
};
