#include "Platform/Carbon/LaunchServices.h"

#include "FSRefTestSupport.h"
#include "Platform/Carbon/Drag.h"
#include "Platform/Carbon/Folders.h"
#include "Platform/Carbon/MacMemory.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using TestEnvironment::readFile;
using TestEnvironment::writeFile;

LSItemInfoFlags flagsOf(const std::string& path)
{
    const FSRef ref = refOf(path);
    LSItemInfoRecord info{};
    EXPECT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestAllFlags, &info), noErr);
    return info.flags;
}

// The extension is handed over as a reference to release, so its text is copied out first. A
// missing extension becomes "(none)", which lets the table below compare plain strings.
std::string extensionOf(const std::string& path)
{
    const FSRef ref = refOf(path);
    LSItemInfoRecord info{};
    EXPECT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestExtension, &info), noErr);
    if (!info.extension)
        return "(none)";
    std::string text = info.extension->UTF8String();
    CFRelease(info.extension);
    return text;
}

}   // namespace

TEST(LaunchServicesTest, ItemInformation)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("info");
    mkdir((folder + "/Tool.app").c_str(), 0755);
    // This name differs from the one before only in case, so the two are separate folders on a
    // case-sensitive file system.
    mkdir((folder + "/Tool.APP").c_str(), 0755);
    mkdir((folder + "/Clock.pendrel").c_str(), 0755);
    mkdir((folder + "/plain.folder").c_str(), 0755);
    writeFile(folder + "/archive.tar.gz", "");
    writeFile(folder + "/.profile", "");
    writeFile(folder + "/name.", "");
    writeFile(folder + "/listed", "");
    // Names listed in a folder's .hidden file, one a line, count as invisible. That is how
    // "listed" gets the flag without a leading dot.
    writeFile(folder + "/.hidden", "listed\n");

    struct Case {
        const char* name;
        // Flags in neither mask are left unchecked for that item.
        LSItemInfoFlags set;
        LSItemInfoFlags clear;
        const char* extension;
    };
    // The extension is what follows the last dot, with its case kept: "archive.tar.gz" gives "gz"
    // and "Tool.APP" gives "APP". A name whose one dot comes first or last has none. A folder with
    // an ordinary extension is a container but no package.
    const Case kCases[] = {
        {"Tool.app", kLSItemInfoIsPackage | kLSItemInfoIsApplication | kLSItemInfoIsContainer, kLSItemInfoIsPlainFile,
         "app"},
        {"Tool.APP", kLSItemInfoIsPackage | kLSItemInfoIsApplication, 0, "APP"},
        {"Clock.pendrel", kLSItemInfoIsPackage, kLSItemInfoIsApplication, "pendrel"},
        {"plain.folder", kLSItemInfoIsContainer, kLSItemInfoIsPackage, "folder"},
        {"archive.tar.gz", kLSItemInfoIsPlainFile, kLSItemInfoIsContainer | kLSItemInfoIsInvisible, "gz"},
        {".profile", kLSItemInfoIsInvisible, 0, "(none)"},
        {"name.", 0, kLSItemInfoIsInvisible, "(none)"},
        {"listed", kLSItemInfoIsInvisible, 0, "(none)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const LSItemInfoFlags flags = flagsOf(folder + "/" + c.name);
        // Comparing with the whole mask demands every flag in it; a test for non-zero would pass
        // with just one of them.
        EXPECT_EQ(flags & c.set, c.set);
        EXPECT_EQ(flags & c.clear, 0u);
        EXPECT_EQ(flags & kLSItemInfoExtensionIsHidden, 0u);
        EXPECT_EQ(extensionOf(folder + "/" + c.name), c.extension);
    }
    // The root folder is a mount point, so it has to be reported as a volume.
    EXPECT_NE(flagsOf("/") & kLSItemInfoIsVolume, 0u);

    CFStringRef display = nullptr;
    const FSRef ref = refOf(folder + "/archive.tar.gz");
    ASSERT_EQ(LSCopyDisplayNameForRef(&ref, &display), noErr);
    EXPECT_TRUE(display->isEqualToString("archive.tar.gz"_ns));
    CFRelease(display);
}

// Each path is written as an Exec line and read back, and must come out unchanged. Quotes,
// backticks, dollars and backslashes need escaping inside a quoted argument, and a percent sign
// would otherwise start a field code.
TEST(LaunchServicesTest, ExecLinesQuoteEveryPathAsOneArgument)
{
    const char* kPaths[] = {"/plain",      "/with space", "/quote\"d",  "/dollar$HOME", "/back\\slash",
                            "/back`tick`", "/100%",       "/tab\there", "/new\nline",   "/x 'single'"};
    for (const char* path : kPaths) {
        SCOPED_TRACE(path);
        for (bool executable : {true, false}) {
            const std::string exec = LaunchServicesDetail::execLineFor(path, executable);
            // A raw newline would end the Exec key early and turn the rest of the path into a line
            // of its own.
            EXPECT_EQ(exec.find('\n'), std::string::npos) << "one line in the desktop file";
            std::string back;
            ASSERT_TRUE(LaunchServicesDetail::targetOfExecLine(exec, back)) << exec;
            EXPECT_EQ(back, path) << exec;
        }
    }
    // Entries written by others: a program on the PATH, field codes, a file URL.
    std::string target;
    EXPECT_TRUE(LaunchServicesDetail::targetOfExecLine("sh -c true %U", target));
    // The folder that holds sh differs between systems, so only the last component is compared.
    EXPECT_EQ(target.substr(target.rfind('/')), "/sh");
    EXPECT_TRUE(LaunchServicesDetail::targetOfExecLine("xdg-open file:///tmp/a%%20b", target));
    EXPECT_EQ(target, "/tmp/a b");
    // An empty line and a program that is not on the PATH both report failure.
    EXPECT_FALSE(LaunchServicesDetail::targetOfExecLine("", target));
    EXPECT_FALSE(LaunchServicesDetail::targetOfExecLine("no-such-program-here", target));
}

TEST(LaunchServicesTest, LoginItemsAreAutostartEntries)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("login");
    // The name holds spaces, quotes and a dollar, so the entry resolves to the right file later
    // only if its Exec line was quoted properly.
    writeFile(folder + "/My \"Doc\" $1.txt", "x");
    const FSRef doc = refOf(folder + "/My \"Doc\" $1.txt");
    // XDG_CONFIG_HOME must be set before this test runs, as a string cannot be built from a null
    // pointer.
    const std::string autostart = std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart";

    LSSharedFileListRef list = LSSharedFileListCreate(nullptr, kLSSharedFileListSessionLoginItems, nullptr);
    ASSERT_TRUE(list);
    EXPECT_FALSE(LSSharedFileListCreate(nullptr, "other"_cf, nullptr));
    UInt32 seedBefore = 0, seedAfter = 0;
    // This snapshot is wanted just for its seed, so it is released at once.
    CFRelease(LSSharedFileListCopySnapshot(list, &seedBefore));

    LSSharedFileListItemRef item = LSSharedFileListInsertItemFSRef(list, kLSSharedFileListItemBeforeFirst, "My Doc"_cf,
                                                                   nullptr, &doc, nullptr, nullptr);
    ASSERT_TRUE(item);
    const std::string entry = readFile(item->entryPath);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // entry lies in the autostart folder.
    EXPECT_EQ(item->entryPath.rfind(autostart + "/", 0), 0u);
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=My Doc\nExec=xdg-open "), std::string::npos) << entry;
    // This drops our reference to the item, not the login item: its desktop file stays and the
    // next snapshot lists it.
    CFRelease(item);

    // Someone else's disabled entry does not count.
    writeFile(autostart + "/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\nHidden=true\n");

    CFArrayRef snapshot = LSSharedFileListCopySnapshot(list, &seedAfter);
    // The seed tells callers that the list has changed. An insertion lies between the two
    // snapshots, so the values must differ.
    EXPECT_NE(seedBefore, seedAfter);
    ASSERT_EQ(CFArrayGetCount(snapshot), 1);
    // The item is borrowed from the snapshot and must not be used once that is released. Its
    // removal and the look at its path therefore come before the release.
    auto* listed = static_cast<LSSharedFileListItemRef>(const_cast<void*>(CFArrayGetValueAtIndex(snapshot, 0)));
    FSRef resolved;
    CFURLRef url = nullptr;
    ASSERT_EQ(LSSharedFileListItemResolve(listed, 0, &url, &resolved), noErr);
    EXPECT_EQ(FSCompareFSRefs(&resolved, &doc), noErr);
    ASSERT_TRUE(url);
    CFRelease(url);
    CFStringRef name = LSSharedFileListItemCopyDisplayName(listed);
    EXPECT_TRUE(name->isEqualToString("My Doc"_ns));
    CFRelease(name);

    EXPECT_EQ(LSSharedFileListItemRemove(list, listed), noErr);
    // Removing the item deletes its desktop file, while the object itself lives on in the snapshot
    // and can still tell its path.
    EXPECT_EQ(access(listed->entryPath.c_str(), F_OK), -1);
    CFRelease(snapshot);
    // The seed is optional, and a null pointer is accepted for it.
    snapshot = LSSharedFileListCopySnapshot(list, nullptr);
    EXPECT_EQ(CFArrayGetCount(snapshot), 0);
    CFRelease(snapshot);
    // The list does not show the hidden entry and so cannot remove it. It is deleted by hand to
    // leave the autostart folder as it was.
    unlink((autostart + "/other.desktop").c_str());
    CFRelease(list);
}

namespace {

// A fake xdg-open that records its arguments, one a line, and a PATH that
// finds it first.
class FakeOpener {
public:
    FakeOpener()
    {
        m_folder = TestEnvironment::makeRealTemporaryFolder("bin");
        m_log = m_folder + "/log";
        // The script appends to its log, so several calls would all show up. Quoting "$@" keeps
        // each argument whole, and one with spaces still takes a single line.
        writeFile(m_folder + "/xdg-open",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + m_log + "\"\n");
        // Without the execute bit the search through PATH would pass over the script.
        chmod((m_folder + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        // The folder goes in front of the old PATH, which stays in place because the script's
        // interpreter and other programs may need it.
        setenv("PATH", (m_folder + ":" + m_savedPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", m_savedPath.c_str(), 1); }

    // What the opener was given, once it has run.
    std::string arguments()
    {
        // The opener runs as a process of its own and may finish after the call that started it.
        // The log is polled 200 times at 10 ms, about two seconds, and an empty result means that
        // nothing was recorded by then.
        for (int i = 0; i < 200 && readFile(m_log).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(m_log);
    }

private:
    std::string m_folder, m_log, m_savedPath;
};

// The array's callbacks retain the URL, so the local reference can go and the array keeps it
// alive. The caller releases the array.
CFArrayRef urlsOf(const std::string& path)
{
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, NSString::stringWithUTF8String(path.c_str()),
                                                 kCFURLPOSIXPathStyle, false);
    const void* values[] = {url};
    CFArrayRef array = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    CFRelease(url);
    return array;
}

}   // namespace

TEST(LaunchServicesTest, RevealWithoutAFileManagerOpensTheFolderWithoutAShell)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A file manager that is running, or that the bus could start on demand, would take the
    // request, and the fake opener would then wait in vain.
    if (bus.isConnected() && bus.interface() &&
        (bus.interface()->isServiceRegistered("org.freedesktop.FileManager1").value() ||
         bus.interface()->activatableServiceNames().value().contains("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager on the session bus takes the request";
    FakeOpener opener;
    // A shell would expand $HOME, drop the quotes and split at the spaces. The name arriving
    // intact shows that it was passed directly as an argument.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("reveal $HOME \"q\"");
    writeFile(folder + "/it's here", "");
    CFArrayRef urls = urlsOf(folder + "/it's here");
    EXPECT_EQ(LSRevealItemsInFileViewer(urls), noErr);
    CFRelease(urls);
    // The opener gets the folder that holds the file, not the file itself. A second argument would
    // add a second line.
    EXPECT_EQ(opener.arguments(), folder + "\n");
    EXPECT_EQ(LSRevealItemsInFileViewer(nullptr), paramErr);
}

namespace {

// Stands in for a file manager on the bus.
class FileManagerStub : public QDBusVirtualObject {
public:
    QStringList shown;
    QString introspect(const QString&) const override { return {}; }
    // Returning false tells Qt that the message was not handled. Only a ShowItems call with
    // arguments is accepted, and its first argument is the list of URLs to show.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("ShowItems") || message.arguments().isEmpty())
            return false;
        shown = message.arguments().first().toStringList();
        return true;
    }
};

}   // namespace

TEST(LaunchServicesTest, RevealAsksTheFileManagerOverDBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    FileManagerStub stub;
    // The name can have one owner on the bus, so registration fails while a real file manager
    // holds it.
    if (!bus.registerService("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "another file manager owns the name";
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/FileManager1", &stub));

    const std::string folder = TestEnvironment::makeRealTemporaryFolder("dbus");
    writeFile(folder + "/a \"b\" $c", "");
    CFArrayRef urls = urlsOf(folder + "/a \"b\" $c");
    EXPECT_EQ(LSRevealItemsInFileViewer(urls), noErr);
    CFRelease(urls);
    // The request reaches the stub through the event loop, so the loop has to run here. It stops
    // as soon as a list has arrived.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return !stub.shown.isEmpty(); }, 5));
    // Spaces become "%20" and quotes "%22", while the dollar stays, as it is legal in a URL path.
    EXPECT_EQ(stub.shown, QStringList{QString::fromUtf8(("file://" + folder + "/a%20%22b%22%20$c").c_str())});
    // The stub is a local object, so it is taken off the bus before it goes out of scope. Giving
    // up the name lets the opener route be tested again in the same session.
    bus.unregisterObject("/org/freedesktop/FileManager1");
    bus.unregisterService("org.freedesktop.FileManager1");
}

TEST(LaunchServicesTest, DragFlavoursKeepTheirOrderAndData)
{
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    const char text[] = "abc";
    EXPECT_EQ(AddDragItemFlavor(drag, 7, FOUR_CHAR_CODE("TEXT"), text, 3, 0), noErr);
    // A flavour type may occur once per item, and the refused second attempt must not raise the
    // count checked below.
    EXPECT_EQ(AddDragItemFlavor(drag, 7, FOUR_CHAR_CODE("TEXT"), text, 3, 0), duplicateFlavorErr);
    // A flavour can be announced without data, by a null pointer and a length of zero.
    EXPECT_EQ(AddDragItemFlavor(drag, 7, FOUR_CHAR_CODE("utxt"), nullptr, 0, 1), noErr);
    UInt16 count = 0;
    EXPECT_EQ(CountDragItemFlavors(drag, 7, &count), noErr);
    EXPECT_EQ(count, 2);
    FlavorType type = 0;
    // Flavour indexes start at 1, so index 2 is the one added second.
    EXPECT_EQ(GetFlavorType(drag, 7, 2, &type), noErr);
    EXPECT_EQ(type, static_cast<FlavorType>(FOUR_CHAR_CODE("utxt")));
    char buffer[8] = {};
    Size size = sizeof buffer;
    // The size goes in as the room in the buffer and comes out as the number of bytes copied.
    // Reading from offset 1 of the three bytes "abc" leaves two, "bc".
    EXPECT_EQ(GetFlavorData(drag, 7, FOUR_CHAR_CODE("TEXT"), buffer, &size, 1), noErr);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // An unknown item and an unknown flavour on a known item have different error codes.
    EXPECT_EQ(GetFlavorDataSize(drag, 8, FOUR_CHAR_CODE("TEXT"), &size), badDragItemErr);
    EXPECT_EQ(GetFlavorDataSize(drag, 7, FOUR_CHAR_CODE("none"), &size), badDragFlavorErr);
    EXPECT_EQ(DisposeDrag(drag), noErr);
}

TEST(LaunchServicesTest, HandlesGrowAndKeepTheirContents)
{
    Handle handle = NewHandle(0);
    ASSERT_TRUE(handle);
    EXPECT_EQ(GetHandleSize(handle), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(PtrAndHand(&i, handle, sizeof i), noErr);
    // Each call appended one int, so with four-byte ints 100 of them make 400 bytes and the last
    // one starts at 396.
    EXPECT_EQ(GetHandleSize(handle), 400);
    int last = 0;
    // The block may move while it grows, so the handle is dereferenced anew here and no earlier
    // pointer into it is kept.
    std::memcpy(&last, *handle + 396, sizeof last);
    EXPECT_EQ(last, 99);
    SetHandleSize(handle, 8);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(handle), 8);
    EXPECT_FALSE(NewHandle(-1));
    // MemError reports on the latest memory call, so it is read before another one is made.
    EXPECT_EQ(MemError(), paramErr);
    DisposeHandle(handle);
}
