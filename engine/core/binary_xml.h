#pragma once

#include <cstddef>
#include <string>
#include <tinyxml.h>

// The engine's pre-parsed XML form, "bxml": a file whose first four bytes are "bxml" is rebuilt node by
// node into the TinyXML document model instead of being parsed as text, so callers see the same document
// either way. The document model is the system's TinyXML, whose classes cannot gain members, so the
// engine's additions to it are free functions taking the document.
//
// Layout (little-endian, unaligned):
//   0  "bxml"
//   4  u16 format version, 1
//   6  u16 maximum element nesting depth D
//   8  u32 file offset of the node stream
//   12 string pool: zero-terminated texts; a string reference r names the text at file offset 12 + r
// Node stream: three ignored u32 words, the u32 count of top-level records, then the records depth first.
// Each record is a node-type byte (TinyXML's numbering) followed by:
//   1 element:     u32 name, u32 attribute count n, n x (u32 name, u32 value), u32 child count, children
//   2 comment, 3 unknown (kept verbatim, such as a DOCTYPE), 4 text: u32 text
//   5 declaration: u32 version, u32 encoding, u32 standalone

// True when the text begins with "bxml".
bool IsBinaryFile(const char* text);
// As above, and the data must be longer than the four magic bytes.
bool IsBinaryFile(const char* data, std::size_t length);

// Rebuilds the document's children from bxml data. Returns the position after the last record read, or
// null on failure:
// - version other than 1: document error TIXML_ERROR_OPENING_FILE;
// - elements nested deeper than D: document error TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME;
// - a record of unknown type: no document error;
// - a count, offset or string reference that points outside the data: document error TIXML_ERROR.
// Nodes created before a failure stay in the document.
const char* ParseBinary(TiXmlDocument& document, const char* data, std::size_t length);

// TinyXML parses, copies and frees nested elements by recursion, so a document nested deeper than its
// reader accepts must be refused before TinyXML sees it, or a file of a few hundred kilobytes
// overflows the stack. This is the deepest element nesting a reader accepts unless it asks for less:
// far beyond what any document of the content uses, and far within what the smallest thread stack
// recurses through.
constexpr unsigned int c_maxXmlNesting = 256;

// True when text or bxml data nests its elements no deeper than `limit` (a lone root element is 1).
// The text count reads each node the way the parser does: tags and their quoted values, comments,
// CDATA sections, "<?xml" declarations (whose quoted values may hold '>'), unknown nodes (up to their
// first '>', quotes or not), and stops at the first zero byte. Where its reading and the parser's
// could part (in UTF-8, a lead byte whose sequence would swallow the byte ending a text or a value;
// a declaration the parser stops at) it refuses, so it may refuse a document but never admits a
// deeper one. bxml states its depth in its header, and
// ParseBinary holds the file to it, so the stated depth is what is checked.
// `encoding` is the one the text will be parsed with.
bool XmlNestingWithin(const char* data, std::size_t length, unsigned int limit = c_maxXmlNesting,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Parses XML text from memory as TinyXML's Parse would, and safely: the text ends at its first zero
// byte or at `length`, whichever comes first, and is refused unparsed (document error TIXML_ERROR) when
// it nests deeper than `limit`. Every reader of outside XML text goes through here rather than calling
// Parse on its bytes, because the parser reads past the end of a text cut inside a UTF-8 sequence.
// No line-ending normalisation. True when the text parsed as a document.
bool ParseXmlText(TiXmlDocument& document, const char* data, std::size_t length,
                  unsigned int limit = c_maxXmlNesting, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Replaces the document's contents with the XML in memory, text or bxml. Text gets TinyXML's line-ending
// normalisation; bxml goes straight to ParseBinary. True when the bytes parsed as a document. A document
// nested deeper than c_maxXmlNesting is refused unparsed, with the document error TIXML_ERROR.
bool LoadFileFromMemory(TiXmlDocument& document, const char* data, std::size_t length,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
// The same, with the reason for a refusal in `error`, worded for a reader's log line: "its elements nest
// deeper than 256", "it is empty", "its pre-parsed form is damaged", or the parser's description and
// where it stopped.
bool LoadFileFromMemory(TiXmlDocument& document, const char* data, std::size_t length, std::string& error,
                        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
