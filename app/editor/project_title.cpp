#include "app/editor/project_title.h"

#include <algorithm>
#include <string_view>

namespace {

// Dropped from a saved title without a word: the user sees the title they
// get. A rename keeps what was typed, so there a "/" is refused instead.
constexpr std::string_view kDropped = ":/?><|";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

TitleCheck Prj_CheckTitle(const std::string& typed, TitleUse use, const std::vector<std::string>& others) {
    TitleCheck check;
    if (use == TitleUse::Rename && typed.find('/') != std::string::npos) {
        check.title = typed;
        check.refusal = "Il titolo del progetto non può contenere il carattere /.";
        return check;
    }
    for (char c : typed)
        if (kDropped.find(c) == std::string_view::npos) check.title += c;
    const std::string& t = check.title;
    if (t.empty())
        check.refusal = "Il titolo del progetto non può essere vuoto.";
    else if (t.find('\\') != std::string::npos)
        // The file layer reads it as a separator: the file would lie elsewhere.
        check.refusal = "Il titolo del progetto non può contenere il carattere \\.";
    else if (t.find('"') != std::string::npos)
        // The index keeps a title between double quotes: one inside would end
        // it early and the entry would name no file.
        check.refusal = "Il titolo del progetto non può contenere il carattere \".";
    else if (t.front() == '.')
        check.refusal = "Il titolo del progetto non può iniziare con un punto.";
    else if (std::any_of(t.begin(), t.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }))
        check.refusal = "Il titolo del progetto non può contenere caratteri di controllo.";
    else if (use == TitleUse::Rename && std::find(others.begin(), others.end(), t) != others.end())
        check.refusal = "Esiste già un progetto con questo titolo.";
    return check;
}
