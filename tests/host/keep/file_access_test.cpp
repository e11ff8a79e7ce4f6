#include "host/keep/file_access.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/keep/text_shape.hpp"
#include "temp_files.hpp"

namespace fs = std::filesystem;

namespace {

// A fresh folder of its own for each test, removed at the end.
class Folder {
  public:
    explicit Folder(const char* name) : path_(host_tests::temp_path(name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::string path_;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ShownText, EscapesWhatATerminalWouldActOnAndKeepsText) {
    struct Case {
        std::string in, shown;
    };
    const Case cases[] = {
        {"scores.json", "scores.json"},
        {"Zoë's Käse €", "Zoë's Käse €"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"two\nlines\r", "two\\x0alines\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"\xEF\xBB\xBFkeys", "\\xef\\xbb\\xbfkeys"},  // the byte-order mark is invisible
        {"\xC2\x9B"
         "2J",
         "\\xc2\\x9b2J"},                     // a C1 control, as UTF-8
        {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8 at all
        {"\xC0\xAF", "\\xc0\\xaf"},           // an overlong slash
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xE2\x82", "\\xe2\\x82"},           // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(host::shown_text(c.in), c.shown) << c.shown;
}

TEST(ShownText, CutsLongTextToAboutTheLimitOnACharacterBoundary) {
    const std::string shown = host::shown_text(std::string(10'000'000, 'k'));
    EXPECT_EQ(shown, std::string(100, 'k') + "...");
    // A character of three bytes is never cut in two.
    std::string euros;
    for (int i = 0; i < 50; ++i) euros += "€";
    const std::string cut = host::shown_text(euros, 10);
    EXPECT_EQ(cut, "€€€€...");
}

TEST(ReadNamedFile, RefusesWhatIsNotARegularFileAndReadsWhatIs) {
    Folder folder("formation_read_named");
    write(folder / "plain", "10 tap Enter\n");
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink(folder / "plain", folder / "link");
    fs::create_symlink(folder / "folder", folder / "link_to_folder");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    struct Case {
        std::string path;
        host::ReadResult result;
        std::string message;  // the end of `error`
    };
    const Case cases[] = {
        {folder / "plain", host::ReadResult::read, ""},
        {folder / "link", host::ReadResult::read, ""},
        {folder / "missing", host::ReadResult::missing, ""},
        {folder / "dangling", host::ReadResult::missing, ""},
        {folder / "folder", host::ReadResult::refused, "folder: a folder, not a regular file"},
        {folder / "link_to_folder", host::ReadResult::refused,
         "link_to_folder: a folder, not a regular file"},
        // Opened without waiting for a writer: a FIFO never blocks the program.
        {folder / "fifo", host::ReadResult::refused, "fifo: a FIFO, not a regular file"},
        {"/dev/zero", host::ReadResult::refused, "/dev/zero: a device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_EQ(host::read_named_file(c.path, 1024, text, error), c.result) << c.path;
        if (c.result == host::ReadResult::read) {
            EXPECT_EQ(text, "10 tap Enter\n");
        }
        const bool ends =
            error.size() >= c.message.size() &&
            error.compare(error.size() - c.message.size(), c.message.size(), c.message) == 0;
        EXPECT_TRUE(ends) << c.path << ": " << error;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling", "fifo", "folder", "link",
                                                        "link_to_folder", "plain"}));
}

TEST(ReadNamedFile, RefusesAFileOverTheCapBeforeReadingIt) {
    Folder folder("formation_read_cap");
    write(folder / "big", std::string(3 * host::MEGABYTE + 1, 'x'));
    write(folder / "at_cap", std::string(3 * host::MEGABYTE, 'x'));
    std::string text, error;
    EXPECT_EQ(host::read_named_file(folder / "big", 3 * host::MEGABYTE, text, error),
              host::ReadResult::refused);
    EXPECT_EQ(error, folder / "big" + ": larger than 3 MB");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(host::read_named_file(folder / "at_cap", 3 * host::MEGABYTE, text, error),
              host::ReadResult::read);
    EXPECT_EQ(text.size(), 3 * host::MEGABYTE);
}

TEST(CheckText, DropsAByteOrderMarkAndRefusesANulNamingItsLine) {
    std::string error;
    std::string marked = "\xEF\xBB\xBF[window]\n";
    EXPECT_TRUE(host::check_text(marked, "f.toml", error));
    EXPECT_EQ(marked, "[window]\n");
    std::string nul("a = 1\nb = 2\0junk", 16);
    EXPECT_FALSE(host::check_text(nul, "f.toml", error));
    EXPECT_EQ(error, "f.toml:2: a NUL byte (\\x00): not a text file");
}

TEST(ReplacingFile, ReplacesWholeAndLeavesThePathAsItWasWhenAbandoned) {
    Folder folder("formation_replacing");
    const std::string path = folder / "out.txt";
    write(path, "old\n");
    ::chmod(path.c_str(), 0600);
    {
        host::ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        file.write("half a");
        ASSERT_TRUE(file.flush());
        EXPECT_EQ(host_tests::read_all(path), "old\n");
        // Destroyed without a commit: as a failed run.
    }
    EXPECT_EQ(host_tests::read_all(path), "old\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
    std::string error;
    ASSERT_TRUE(host::replace_file(path, "new\n", error)) << error;
    EXPECT_EQ(host_tests::read_all(path), "new\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);  // kept the file's permissions
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
}

TEST(ReplacingFile, WritesThroughASymbolicLinkAndKeepsTheLink) {
    Folder folder("formation_replacing_link");
    fs::create_directory(folder / "real");
    write(folder / "real/scores.json", "old\n");
    fs::create_symlink("real/scores.json", folder / "link");  // relative to the link's folder
    fs::create_symlink(folder / "link", folder / "link_to_link");
    std::string error;
    ASSERT_TRUE(host::replace_file(folder / "link_to_link", "new\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link_to_link"));
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(host_tests::read_all(folder / "real/scores.json"), "new\n");
    EXPECT_EQ(host::write_target(folder / "link_to_link"), folder / "real/scores.json");
}

TEST(ReplacingFile, RefusesATargetThatIsNotARegularFileAndTouchesNothing) {
    Folder folder("formation_replacing_devices");
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", folder / "null_link");
    const std::pair<std::string, std::string> cases[] = {
        {folder / "folder", "a folder"},
        {folder / "fifo", "a FIFO"},
        {folder / "null_link", "a device"},
        {"/dev/null", "a device"},
    };
    for (const auto& [path, kind] : cases) {
        std::string error;
        EXPECT_FALSE(host::replace_file(path, "x", error)) << path;
        EXPECT_EQ(error, "cannot write " + path + ": " + kind + ", not a regular file");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(folder / "null_link"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "folder", "null_link"}));
}

TEST(RemoveLeftTemporaries, RemovesOnlyTheTemporariesOfThatFile) {
    Folder folder("formation_left_temporaries");
    for (const char* name : {"scores.json", "scores.json.tmp-a1B2c3", "scores.json.tmp-mine",
                             "other.json.tmp-a1B2c3", "scores.json.damaged-1"})
        write(folder / name, "x");
    host::remove_left_temporaries(folder / "scores.json");
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"other.json.tmp-a1B2c3", "scores.json",
                                        "scores.json.damaged-1", "scores.json.tmp-mine"}));
}

TEST(FolderLock, GivesUpAfterItsLimitWhenAnotherHoldsTheLock) {
    Folder folder("formation_folder_lock");
    const std::string path = folder / "";
    const int other = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    {
        host::FolderLock lock(path, 20);
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(lock.busy());
    }
    ::close(other);
    host::FolderLock lock(path, 20);
    EXPECT_TRUE(lock.held());
}

TEST(TomlShape, RefusesKeysAndNestingThatWouldExhaustTheParsersStack) {
    auto repeat = [](const std::string& part, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i) text += part;
        return text;
    };
    std::string dotted = "a";
    for (int i = 1; i < 16; ++i) dotted += ".a";  // sixteen parts: the limit
    struct Case {
        std::string text;
        std::string error;  // "" when allowed
    };
    const Case cases[] = {
        {"[window]\nscale = 2\n", ""},
        {dotted + " = 1\n", ""},
        {dotted + ".a = 1\n", "f:1: a key of more than 16 dotted parts"},
        {"[keys]\n" + repeat("a.", 35000) + "a = 1\n", "f:2: a key of more than 16 dotted parts"},
        {"[" + dotted + ".a]\n", "f:1: a key of more than 16 dotted parts"},
        {"x = {" + dotted + ".a = 1}\n", "f:1: a key of more than 16 dotted parts"},
        // Dots in values, strings and comments are not key parts.
        {"x = 1.5\ny = \"" + repeat("a.", 100) + "\"\n# " + repeat(".", 100) + "\n", ""},
        {"\"" + repeat("a.", 100) + "\" = '''\n" + repeat("b.", 100) + "\n'''\n", ""},
        {"x = " + repeat("[", 16) + repeat("]", 16) + "\n", ""},
        {"x = " + repeat("[", 17) + repeat("]", 17) + "\n", "f:1: values nested more than 16 deep"},
        {"x = [\n" + repeat("{a=", 35000), "f:2: values nested more than 16 deep"},
        {"x = \"[[[[[[[[[[[[[[[[[[[[\" # {{{{{{{{{{{{{{{{{{{{\n", ""},
        // An unclosed string ends at its line, which is counted once.
        {"x = \"open\n\ny = " + repeat("[", 17), "f:3: values nested more than 16 deep"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(host::check_toml_shape(c.text, "f", error), c.error.empty()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

TEST(JsonShape, RefusesNestingPastTheLimitOutsideStrings) {
    struct Case {
        std::string text;
        bool allowed;
    };
    const Case cases[] = {
        {"{\"format\": \"formation-scores\", \"list\": [[1], {\"a\": [2]}]}", true},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {"\n" + std::string(1'000'000, '['), false},
        // Brackets in strings, and an escaped quote that does not end one, are not nesting.
        {"{\"a\": \"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"}", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(host::check_json_shape(c.text, "s.json", error), c.allowed) << c.text.size();
        if (!c.allowed) {
            EXPECT_EQ(error.rfind("s.json:", 0), 0u) << error;
        }
    }
}
