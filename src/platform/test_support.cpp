#include "platform/test_support.h"

#include <stdexcept>

namespace platform {

namespace {

bool NamedKey(std::string_view word, KeyCode& key) {
    for (int code = 1; code < 256; ++code) {
        const char* name = KeyName(static_cast<KeyCode>(code));
        if (*name != '\0' && word == name) {
            key = static_cast<KeyCode>(code);
            return true;
        }
    }
    if (word == "BS") return key = keys::Backspace, true;
    if (word == "Ctrl-Break") return key = keys::CtrlC, true;
    if (word.size() == 5 && word.substr(0, 4) == "Alt-") {
        const KeyCode alt = keys::AltLetter(word[4]);
        if (alt != 0) return key = alt, true;
    }
    return false;
}

void TypeText(std::string_view text, std::vector<KeyPress>& out) {
    for (char c : Utf8ToCp866(text)) out.push_back({static_cast<KeyCode>(c), false});
}

}  // namespace

std::vector<KeyPress> ParseKeyScript(std::string_view script) {
    std::vector<KeyPress> out;
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i] == ' ') {
            ++i;
            continue;
        }
        if (script[i] == '"') {
            const std::size_t close = script.find('"', i + 1);
            if (close == std::string_view::npos)
                throw std::invalid_argument("key script: unclosed quote in \"" +
                                            std::string(script) + "\"");
            TypeText(script.substr(i + 1, close - i - 1), out);
            i = close + 1;
            continue;
        }
        std::size_t end = script.find(' ', i);
        if (end == std::string_view::npos) end = script.size();
        const std::string_view word = script.substr(i, end - i);
        KeyCode key = 0;
        if (NamedKey(word, key)) {
            out.push_back({key, IsExtendedCode(key)});
        } else if ((word.starts_with("Alt-") || word.starts_with("Ctrl-")) && word.size() > 4) {
            throw std::invalid_argument("key script: unknown key \"" + std::string(word) + "\"");
        } else {
            TypeText(word, out);
        }
        i = end;
    }
    return out;
}

std::vector<KeyCode> KeyScriptCodes(std::string_view script) {
    std::vector<KeyCode> codes;
    for (const KeyPress& k : ParseKeyScript(script)) codes.push_back(k.code);
    return codes;
}

HeadlessSession::HeadlessSession(std::string_view script) : previous(&CurrentPlatform()) {
    ResetScreen();
    Keys(script);
    InstallPlatform(&platform);
}

HeadlessSession::~HeadlessSession() {
    InstallPlatform(previous);
}

void HeadlessSession::Keys(std::string_view script) {
    platform.QueueKeys(ParseKeyScript(script));
}

void HeadlessSession::KeysAt(uint64_t atMs, std::string_view script) {
    platform.QueueKeys(ParseKeyScript(script), atMs);
}

std::string RowText(int row, int firstColumn, int lastColumn) {
    std::string out;
    if (row < 1 || row > ScreenRows) return out;
    for (int x = std::max(firstColumn, 1); x <= std::min(lastColumn, ScreenColumns); ++x)
        AppendUtf8(out, ToUnicode(screen.At(x, row).character));
    return out;
}

std::string RowTextTrimmed(int row, int firstColumn, int lastColumn) {
    std::string out = RowText(row, firstColumn, lastColumn);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string RectRowText(const Rect& rect, int row) {
    return RowText(rect.y1 + row - 1, rect.x1, rect.x2);
}

std::string ScreenText() {
    std::string out;
    for (int y = 1; y <= ScreenRows; ++y) {
        out += RowTextTrimmed(y);
        if (y < ScreenRows) out += '\n';
    }
    return out;
}

void FailNextSave() {
    auto* headless = dynamic_cast<HeadlessPlatform*>(&CurrentPlatform());
    if (headless == nullptr) throw std::logic_error("FailNextSave needs a headless platform");
    headless->failNextSave = true;
}

}  // namespace platform
