// The text work of the web pages: escaping values for where they land in a
// page (text, an attribute, a URL inside an attribute), the place in the
// page a value lands (a small HTML tokenizer fed with what is written), the
// names of the pictures, and the paths of the files a template refers to.
#pragma once

#include <string>
#include <string_view>

// &, <, >, " and ' as character references: safe in text and in quoted
// attribute values.
std::string HtmlEscape(std::string_view text);
// Every byte but the unreserved ones (letters, digits, - . _ ~) as %XX: a
// file name that is one path segment of a URL, whatever it holds.
std::string PercentEncodeSegment(std::string_view name);
// A URL the user typed: kept as typed but for what no URL may hold (blanks,
// controls, bytes above 0x7E, " < > \ ^ ` { | }) and a % that starts no
// escape, which become %XX.
std::string PercentEncodeUrl(std::string_view url);
// The address after "mailto:": everything but unreserved characters and
// @ ! $ ' ( ) * + , ; = as %XX, so that ? # % & cannot start headers or
// fragments.
std::string PercentEncodeMailAddress(std::string_view address);
// Character references decoded (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;);
// others stay as written.
std::string HtmlUnescape(std::string_view text);
// %XX decoded; false when an escape is broken or decodes to a NUL.
bool PercentDecode(std::string_view text, std::string& out);

// Where the next byte of a page lands, told from everything written before
// it. Tags, attributes with quoted and unquoted values, comments and the raw
// text of script and style elements are told apart; the rest is text.
class CHtmlContext {
public:
    enum EPlace {
        kText,           // between tags, or in a comment or raw text
        kAttribute,      // a quoted attribute value
        kUrlAttribute,   // a quoted value of an attribute that holds a URL
        kUnquoted,       // an unquoted value, or inside a tag between attributes
        kUnquotedUrl,    // an unquoted value of a URL attribute
    };

    void Feed(std::string_view text);
    EPlace Place() const;
    // Lower-case name of the attribute whose value is being written.
    const std::string& AttributeName() const { return attribute; }

    static bool IsUrlAttribute(std::string_view name);

private:
    enum EState {
        sText, sTagOpen, sTagName, sEndTagName, sBeforeAttr, sAttrName, sAfterAttrName, sBeforeValue,
        sValueDouble, sValueSingle, sValueUnquoted, sMarkup, sComment, sRawText,
    };
    void Step(char c);

    EState state = sText;
    std::string tag;        // lower-case name of the tag being read
    std::string attribute;  // lower-case name of the attribute being read
    std::string rawEnd;     // "</script" or "</style" while in raw text
    std::string recent;     // the last characters, for "-->" and the raw text's end
};

// The name of a page's picture from the name of its file: everything from
// the first '.' on becomes ".jpg" (".jpg" is added when there is none),
// every blank becomes '_'. A name with nothing before its first '.' gives
// "picture.jpg", so that no picture becomes a hidden file.
std::string HtmlPictureName(std::string_view fileName);

// The file a template's attribute value names, as a path relative to the
// template's folder, '/' between its parts: character references and %XX
// decoded, query and fragment cut. False for what names no file there: an
// empty path, a URL with a scheme or a host, an absolute path, a part that
// is "..", a value with a marker in it, a path longer than 511 characters.
bool HtmlReferencedPath(std::string_view value, std::string& relative);
