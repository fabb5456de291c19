// Placeholder bodies until the listing lands (next commit).
#include "screen/program_window.h"

#include "screen/session.h"

namespace screen {

void FormatListingLine(uint16_t& address, ListingText& text) {
    text.Clear();
    ++address;
}
std::string ListingLineText(uint16_t& address) {
    ListingText text;
    FormatListingLine(address, text);
    return std::string(text.View());
}
void BuildListingLines(uint16_t) {}
void DrawListingHeader() {}
void DrawListing() {}
void PositionListing(bool, uint16_t&, uint8_t&) {}
void ScrollListingDown(int) {}
void ScrollListingUp(int) {}
void RefreshListing() { displayStale = false; }
void FollowPc() {}
void RunProgramWindow() { pendingKey = 0; }
int ListingWidth() { return 33; }
uint8_t ListingLineAttribute(uint16_t) { return 0x1F; }

}  // namespace screen
