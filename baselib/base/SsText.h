#ifndef BASELIB_BASE_SSTEXT_H
#define BASELIB_BASE_SSTEXT_H

#include <cstdint>
#include <string>

// Texts and text arrays of the structure workspaces beyond the basic get and
// put of SsStructure.h: texts and text arrays that belong to no structure,
// value-side put and get of text-array entries, lengths, equality, copies,
// the order of texts, the heap sort of a text array with a companion array
// and the word-wrapping of a text array.
//
// A text is a block of its own: header (type -4, size, owner), the
// character count, then the characters (no terminator). A text array
// (element code 12) holds one text id per entry, 0 for none. Texts made by
// ss_storetext_ and ss_storeatext_ belong to no structure: their owner word
// holds the free-standing mark -4997642.
//
// The by-reference routines store blank-padded texts without their trailing
// blanks; SS_putatextc stores a terminated text as it is. Logical results are
// -1 for true and 0 for false. The s8_ and S8_ twins work on the 64-bit
// workspace with 64-bit ids. The 64-bit order of texts is S8_textcmp
// (UtText.h).
extern "C" {

// A free-standing text; returns its id.
int32_t ss_storetext_(char const* text, int32_t length);
// Entry n of the free-standing text array whose id the location holds
// (0: none yet), created or grown to n entries as needed; an all-blank text
// clears the entry.
void ss_storeatext_(int32_t* location, int32_t* n, char const* text, int32_t length);
void s8_storeatext_(int64_t* location, int32_t* n, char const* text, int32_t length);

// Entry n of the text array of element k: stored as the terminated text
// stands (the array grows to n entries when shorter), and copied out with a
// NUL after it (the buffer holds the entry's length + 1 bytes).
void SS_putatextc(int32_t id, int32_t k, int32_t n, char const* text);
void SS_getatextc(int32_t id, int32_t k, int32_t n, char* buffer);
// Character count of entry n; 0 when there is no array or no text there.
int32_t ss_lenatext_(int32_t* id, int32_t* k, int32_t* n);
int32_t s8_lenatext_(int64_t* id, int32_t* k, int32_t* n);

// True when the text elements hold equal texts (both empty counts as equal,
// an empty element never equals one holding a text, even of length 0).
int32_t ss_texteq_(int32_t* id1, int32_t* k1, int32_t* id2, int32_t* k2);
int32_t s8_texteq_(int64_t* id1, int32_t* k1, int64_t* id2, int32_t* k2);
// Copies the whole text array of the source element into the target
// element (whose old array is deleted); returns the target's array id.
int32_t ss_textacopy_(int32_t* sourceId, int32_t* sourceK, int32_t* targetId, int32_t* targetK);
// Copies entry n of element k from one structure to the other; the target's
// array must already have n entries.
void ss_txtacpy_(int32_t* source, int32_t* target, int32_t* k, int32_t* n);
void s8_txtacpy_(int64_t* source, int64_t* target, int32_t* k, int32_t* n);

// Order of two texts by their ids: the first differing byte (unsigned), else
// the shorter first. Id 0 reads as an empty text.
int32_t SS_textcmp(int32_t text1, int32_t text2);

// Ascending heap sort of the first n entries of a text array (by array id);
// the companion array (its id, or 0 for none) moves its entries alike.
void SS_hsortaitext(int32_t n, int32_t texts, int32_t companion);
void S8_hsortaitext(int32_t n, int64_t texts, int64_t companion);
void ss_hsortaitext_(int32_t* n, int32_t* texts, int32_t* companion);
void s8_hsortaitext_(int32_t* n, int64_t* texts, int64_t* companion);
// Sorts the text array of element k with the array of element
// companionK of structure companionId (0: none) as companion.
void ss_sortaitext_(int32_t* id, int32_t* k, int32_t* companionId, int32_t* companionK);
void s8_sortaitext_(int64_t* id, int32_t* k, int64_t* companionId, int32_t* companionK);
void ss_sortatext_(int32_t* id, int32_t* k);
void s8_sortatext_(int64_t* id, int32_t* k);

// Wraps every entry of the text array of element k that is longer than
// width into pieces of at most width characters, broken after white space
// where there is some, inserted as new entries after it.
void SS_break(int32_t id, int32_t k, int32_t width);
void ss_break_(int32_t* id, int32_t* k, int32_t* width);
}

// What the rest of the base library reads of text arrays.
namespace SsText {

constexpr int32_t freeStandingOwner = -4997642;

// Entry n of the text array of element k, whole (empty when there is none).
std::string entry32(int32_t id, int32_t k, int32_t n, char const* routine);
std::string entry64(int64_t id, int32_t k, int32_t n, char const* routine);

}  // namespace SsText

#endif
