/*
 * Checks INI parsing, lookup, deletion and writing on IniFile objects directly, with a map in
 * memory standing in for the disk. Parsing tests feed text through IniFile_OpenText and query the
 * result with Find. Tests of named files install RecordWrite and ReadFromMap as the storage, so
 * opening a name reads g_written and Serialize puts changed text back there. That storage outlives
 * a single IniFile, so these tests clear the map first and restore the previous storage at the
 * end.
 */
#include <gtest/gtest.h>

#include <map>

#include "runtime/io/ini_file.h"

namespace {

// One expected lookup after a parse. A null value and "" are different expectations: the first
// means Find returns null, the second a key that exists and holds nothing.
struct Entry {
    const char* section;
    const char* key;
    const char* value;  // null: the key must not exist
};

// An empty value depends on what follows it: "k=" before a line feed leaves no key, while "k=" as
// the last characters of the text leaves a key with value "". A line that ends the parse keeps
// what came before it: with "[broken", k is still found in [s] and m is not.
TEST(IniFileTest, ParsesAsWritten) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<Entry> entries;
    } cases[] = {
        {"comment lines with LF",
         "; top\n[s]\n# note\nkey=1\n;x\nnext=2\n",
         {{"s", "key", "1"}, {"s", "next", "2"}}},
        {"comment lines with CR LF", "[s]\r\n; c\r\nkey=1\r\n", {{"s", "key", "1"}}},
        {"empty value after '=' is no key", "[s]\nk=\nq=\"\"\n", {{"s", "k", nullptr}, {"s", "q", ""}}},
        {"value at the very end", "[s]\nk=", {{"s", "k", ""}}},
        {"blanks and comment around", "[s]\nk \t=  v \t; c\n", {{"s", "k", "v"}}},
        {"single quotes, rest of line dropped",
         "[s]\nk='a b' tail\nm=2\n",
         {{"s", "k", "a b"}, {"s", "m", "2"}}},
        {"unclosed quote runs to the line end", "[s]\nk=\"abc\nm=2\n", {{"s", "k", "abc"}, {"s", "m", "2"}}},
        {"keys before the first section are ignored",
         "a=1\n[s]\nb=2\n",
         {{"s", "a", nullptr}, {"s", "b", "2"}}},
        {"duplicate key: the last wins", "[s]\nk=1\nk=2\n", {{"s", "k", "2"}}},
        {"duplicate section: the last wins", "[s]\na=1\n[s]\nb=2\n", {{"s", "a", nullptr}, {"s", "b", "2"}}},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", {{"s", "k", "v"}}},
        {"names are not trimmed at lookup", "[ s ]\nk=v\n", {{"s", "k", nullptr}, {" s ", "k", "v"}}},
        {"header without ']' ends the parse",
         "[s]\nk=v\n[broken\nm=1\n",
         {{"s", "k", "v"}, {"s", "m", nullptr}}},
        {"no '=' ends the parse", "[s]\nk=v\njunk\n", {{"s", "k", "v"}}},
        {"'#' ends an unquoted value", "[s]\nk=a#b\n", {{"s", "k", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile file;
        IniFile_OpenText(&file, c.text);
        for (const Entry& e : c.entries) {
            IniKey* key = file.Find(e.section, e.key);
            if (!e.value) {
                EXPECT_EQ(key, nullptr) << e.key;
            } else {
                // ASSERT rather than EXPECT, because the next line dereferences key; a failure
                // here also ends the remaining cases.
                ASSERT_NE(key, nullptr) << e.key;
                EXPECT_EQ(key->value, e.value);
            }
        }
    }
}

TEST(IniFileTest, DeletingTheLaterDuplicateSectionUncoversTheEarlier) {
    IniFile file;
    IniFile_OpenText(&file, "[s]\na=1\n[s]\nb=2\n");
    EXPECT_TRUE(file.DeleteSection("s"));
    ASSERT_NE(file.Find("s", "a"), nullptr);
    // Key b went away with the later [s], so the section now found under that name holds a alone
    // and there is nothing to delete.
    EXPECT_FALSE(file.DeleteKey("s", "b"));
    EXPECT_TRUE(file.DeleteKey("s", "a"));
    EXPECT_EQ(file.Find("s", "a"), nullptr);
}

std::map<std::string, std::string> g_written;
bool RecordWrite(const char* name, const std::string& text) {
    g_written[name] = text;
    return true;
}
// Returning false for an unknown name is how a missing file is reported; text is then left
// untouched.
bool ReadFromMap(const char* name, std::string& text) {
    auto found = g_written.find(name);
    if (found == g_written.end()) return false;
    text = found->second;
    return true;
}

TEST(IniFileTest, SerializeKeepsTheFileOrderQuotesValuesAndWritesWhenChanged) {
    IniStorage previous = IniFile_SetStorage({ReadFromMap, RecordWrite});
    g_written.clear();
    g_written["a.ini"] = "[one]\nx=1\ny=2\n[two]\nz=3\n";
    {
        IniFile file("a.ini", true);
        EXPECT_EQ(file.Serialize(), "[one]\r\nx=\"1\"\r\ny=\"2\"\r\n[two]\r\nz=\"3\"\r\n");
        EXPECT_EQ(g_written["a.ini"], "[one]\nx=1\ny=2\n[two]\nz=3\n");  // unchanged: not written

        // x is replaced in its place, w goes after y at the end of [one], and the unknown section
        // is appended after [two]. The null value is stored as an empty string and written as
        // k="".
        IniFile_Write(&file, "one", "x", "changed");
        IniFile_Write(&file, "one", "w", "added");
        IniFile_Write(&file, "new", "k", nullptr);
        std::string text = file.Serialize();
        EXPECT_EQ(text, "[one]\r\nx=\"changed\"\r\ny=\"2\"\r\nw=\"added\"\r\n[two]\r\nz=\"3\"\r\n[new]\r\nk=\"\"\r\n");
        EXPECT_EQ(g_written["a.ini"], text);
        EXPECT_FALSE(file.Changed());
    }
    {
        IniFile file("a.ini", true);  // an empty value survives a write and a read
        ASSERT_NE(file.Find("new", "k"), nullptr);
        EXPECT_EQ(file.Find("new", "k")->value, "");
        // Quotes are not escaped: the line becomes v="a"b" and reading stops at the second quote,
        // giving a. The key below becomes k=x="y", which splits at its first '=' into key k and
        // value x="y", whose inner quotes stay because the value does not begin with one.
        IniFile_Write(&file, "s", "v", "a\"b");
        IniFile_Write(&file, "s", "k=x", "y");
        file.Serialize();
    }
    IniFile reread("a.ini", true);
    EXPECT_EQ(reread.Find("s", "v")->value, "a");
    EXPECT_EQ(reread.Find("s", "k")->value, "x=\"y\"");
    IniFile_SetStorage(previous);
}

// A file opened, changed and closed again and again (the editor's running
// mark, every step) reads back as it was written, duplicates included, and
// a write of what a key already holds writes nothing.
TEST(IniFileTest, ARoundTripGivesTheSameBytesAndTheSameLookups) {
    IniStorage previous = IniFile_SetStorage({ReadFromMap, RecordWrite});
    g_written.clear();
    // Already in the form Serialize produces, with CR LF and quoted values, so a round that
    // restores m must match it byte for byte.
    const std::string kept = "[s]\r\nk=\"1\"\r\nm=\"x\"\r\nk=\"2\"\r\n[t]\r\na=\"3\"\r\n[t]\r\nb=\"4\"\r\n";
    g_written["c.ini"] = kept;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        IniFile file("c.ini", true);
        ASSERT_NE(file.Find("s", "k"), nullptr);
        EXPECT_EQ(file.Find("s", "k")->value, "2");  // the later of the duplicates
        EXPECT_EQ(file.Find("t", "a"), nullptr);     // in the earlier section of the name
        ASSERT_NE(file.Find("t", "b"), nullptr);
        EXPECT_EQ(file.Find("t", "b")->value, "4");
        // Each round makes a real change: m goes from x to y, back to x, then to y again. Without
        // one Serialize would write nothing.
        IniFile_Write(&file, "s", "m", round % 2 ? "x" : "y");
        file.Serialize();
        EXPECT_EQ(g_written["c.ini"], round % 2 ? kept : "[s]\r\nk=\"1\"\r\nm=\"y\"\r\nk=\"2\"\r\n[t]\r\na=\"3\"\r\n[t]\r\nb=\"4\"\r\n");
    }
    IniFile file("c.ini", true);
    // Replaced behind the open file, which keeps its parsed contents; a write of any kind would
    // overwrite this marker and show up.
    g_written["c.ini"] = "sentinel";
    // k stands twice in [s], as 1 and then 2. The write is compared with the later one, the same
    // that Find returns, so 2 is no change.
    IniFile_Write(&file, "s", "k", "2");
    IniFile_Write(&file, "t", "b", "4");
    file.Serialize();
    EXPECT_EQ(g_written["c.ini"], "sentinel") << "values written as they stand change nothing";
    IniFile_Write(&file, "t", "b", "5");
    file.Serialize();
    EXPECT_NE(g_written["c.ini"], "sentinel");
    IniFile_SetStorage(previous);
}

TEST(IniFileTest, FlushCommandWritesAtOnceAndStoresNothing) {
    IniStorage previous = IniFile_SetStorage({ReadFromMap, RecordWrite});
    g_written.clear();
    IniFile file("b.ini", true);
    IniFile_Write(&file, "s", "k", "v");
    IniFile_Write(&file, "SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_EQ(g_written["b.ini"], "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(file.Find("SYSTEM_COMMAND", "INI_FILE_FLUSH"), nullptr);
    // A value other than NOW is not stored either, and the section is not created.
    IniFile_Write(&file, "SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER");
    EXPECT_EQ(file.FindSection("SYSTEM_COMMAND"), nullptr);
    IniFile_SetStorage(previous);
}

TEST(IniFileTest, UnnamedFileIsNeverWritten) {
    IniStorage previous = IniFile_SetStorage({ReadFromMap, RecordWrite});
    g_written.clear();
    IniFile file;
    // Null text opens as an empty file that can still be written to.
    IniFile_OpenText(&file, nullptr);
    IniFile_Write(&file, "s", "k", "v");
    EXPECT_EQ(file.Serialize(), "[s]\r\nk=\"v\"\r\n");
    EXPECT_TRUE(g_written.empty());
    IniFile missing("nowhere.ini", true);  // a missing file opens empty
    EXPECT_EQ(missing.Sections(), nullptr);
    IniFile_SetStorage(previous);
}

}  // namespace
