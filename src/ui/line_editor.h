// The three line editors behind every prompt, setting and grid cell. Text is cp866 bytes
// owned by the caller and edited in place; positions are relative to the active region and
// the editors write in the current colours.
#pragma once

#include <cstdint>
#include <string>

#include "ui/key_set.h"

namespace ui {

// Inserting editor over a field of maxLength columns at (column,row). Returns the end key
// (letters in upper case); the text keeps its edits whichever key ended the editor.
uint8_t EditLine(std::string& text, int maxLength, int column, int row, const KeySet& allowedKeys,
                 const KeySet& endKeys);
// As EditLine, for a text of up to maxLength characters in a field of `width`
// columns: the field shows the part of the text round the cursor, and the text's
// start again when the editor ends.
uint8_t EditLineScrolled(std::string& text, int maxLength, int width, int column, int row,
                         const KeySet& allowedKeys, const KeySet& endKeys);
// As EditLine, but a typed character replaces the one under the cursor.
uint8_t EditLineOverwrite(std::string& text, int maxLength, int column, int row,
                          const KeySet& allowedKeys, const KeySet& endKeys);
// Fixed-width field at the cursor, as wide as the text. Enter is reported as Down, and
// filling the field ends the editor as Right.
uint8_t EditField(std::string& text, const KeySet& allowedKeys, const KeySet& endKeys);

}  // namespace ui
