/*
 * Draws a window from its layout, either in place through Draw or over the screen through Open,
 * which first copies the cells it will cover. Close puts that copy back, working out the rectangle
 * afresh from the layout and shadowShown, so the corners must not move between the two calls.
 */
#include "ui/window.h"

#include <array>

#include "ui/keyboard.h"
#include "ui/palette.h"

namespace ui {

void Window::Init(const WindowLayout& newLayout) {
    layout = newLayout;
    // Forgets a saved copy without restoring it, so Init belongs before Open or after Close.
    backgroundSaved = false;
    shadowShown = false;
}

void Window::Activate() const {
    platform::SetActiveRegion(Rectangle());
    SetColours(layout.textColour, layout.background);
}

void Window::Clear() const {
    Activate();
    platform::ClearRegion();
}

void Window::DrawFrame() const {
    const int width = layout.x2 - layout.x1 + 1;
    if (width < 2 || layout.y2 <= layout.y1) return;
    const uint8_t frameAttribute =
        platform::MakeAttribute(layout.textColour % 16, layout.background);
    const uint8_t titleAttribute =
        platform::MakeAttribute(layout.titleColour % 16, layout.background);
    const FrameStyle& f = layout.frame;

    std::array<char, platform::ScreenColumns> line;
    // Both edges share one buffer, so the returned view must be written out before the next call.
    const auto edgeLine = [&](uint8_t left, uint8_t right) {
        line[0] = static_cast<char>(left);
        for (int i = 1; i < width - 1; ++i) line[i] = static_cast<char>(f.horizontal);
        line[width - 1] = static_cast<char>(right);
        return std::string_view(line.data(), width);
    };
    platform::WriteAbsolute(layout.x1, layout.y1, edgeLine(f.upperLeft, f.upperRight),
                            frameAttribute);
    const char vertical = static_cast<char>(f.vertical);
    for (int row = layout.y1 + 1; row < layout.y2; ++row) {
        platform::WriteAbsolute(layout.x1, row, {&vertical, 1}, frameAttribute);
        platform::WriteAbsolute(layout.x2, row, {&vertical, 1}, frameAttribute);
    }
    platform::WriteAbsolute(layout.x1, layout.y2, edgeLine(f.lowerLeft, f.lowerRight),
                            frameAttribute);

    std::string_view title = layout.title;
    if (!title.empty()) {
        // Cut to width - 2 so the corners stay. On columns 10 to 29 a 5-letter title starts at 10
        // + 15 / 2 = 17, the odd column falling to the right.
        if (static_cast<int>(title.size()) > width - 2) title = title.substr(0, width - 2);
        const int column = layout.x1 + (width - static_cast<int>(title.size())) / 2;
        platform::WriteAbsolute(column, layout.y1, title, titleAttribute);
    }
}

void Window::Draw() const {
    Clear();
    if (layout.framed) DrawFrame();
}

platform::Rect Window::SavedRectangle() const {
    platform::Rect rect = Rectangle();
    if (shadowShown) {
        ++rect.x2;
        ++rect.y2;
    }
    return rect;
}

bool Window::Open() {
    // Opening again keeps the first copy; a second save would take the window itself for the
    // background.
    if (!backgroundSaved) {
        // Set before the save because SavedRectangle reads it. A window touching the last column
        // or row gets no shadow.
        shadowShown = layout.x2 < platform::ScreenColumns && layout.y2 < platform::ScreenRows;
        if (!platform::SaveRectangle(SavedRectangle(), savedCells)) {
            shadowShown = false;
            return false;
        }
        backgroundSaved = true;
    }
    if (shadowShown) {
        constexpr uint8_t ShadowAttribute = AttributeOf(Role::Shadow);
        for (int row = layout.y1 + 1; row <= layout.y2; ++row) {
            platform::ChangeAttributes(layout.x2 + 1, row, 1, ShadowAttribute);
        }
        // For a window on columns 10 to 30 this shades 21 cells, columns 11 to 31, corner
        // included.
        platform::ChangeAttributes(layout.x1 + 1, layout.y2 + 1, layout.x2 + 1 - layout.x1,
                                   ShadowAttribute);
    }
    Draw();
    return true;
}

void Window::Close() {
    if (backgroundSaved) {
        platform::RestoreRectangle(SavedRectangle(), savedCells);
        // Swapping with an empty vector gives the memory back, which clear() would keep.
        std::vector<platform::Cell>().swap(savedCells);
        shadowShown = false;
        backgroundSaved = false;
    } else {
        Clear();
        platform::SetActiveRegion(platform::WholeScreen);
    }
}

}  // namespace ui
