// Documents read into the plain tree: what is refused, and what attribute values hold.
#include "platform/xml/Xml.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/Gbk.h"

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(XmlDocument, AnInternalSubsetRefusesTheWholeDocument) {
    // About 6 KB of text that would expand to 1000 x 1024 = 1,024,000 characters if the references
    // were followed.
    const std::string bomb = "<!DOCTYPE Screen [<!ENTITY e \"" + std::string(1024, 'x') +
                             "\">]><Screen name=\"" + Repeat("&e;", 1000) + "\"/>";
    const std::string cases[] = {
        bomb,
        "<!DOCTYPE Screen []><Screen/>",
        "<!DOCTYPE Screen[]><Screen/>",
        "<!DOCTYPE Screen [\n]>\n<Screen/>",
        "<!DOCTYPE Screen [<!ELEMENT Screen EMPTY>]><Screen/>",
        "<!DOCTYPE Screen [<!ENTITY % p \"x\">]><Screen/>",
        "<!DOCTYPE Screen [<!ENTITY w SYSTEM \"file:///etc/hostname\">]><Screen name=\"&w;\"/>",
        "<!DOCTYPE Screen SYSTEM \"screen.dtd\" [<!ENTITY e \"x\">]><Screen name=\"&e;\"/>",
    };
    for (const std::string& text : cases) {
        // The trace is cut to 80 characters because the first case is thousands long.
        SCOPED_TRACE(text.substr(0, 80));
        plat::XmlNode out;
        // A marker, so that the checks below show a refused document leaves the caller's node as
        // it was.
        out.name = "untouched";
        EXPECT_FALSE(plat::ParseXml(text, out));
        EXPECT_EQ(out.name, "untouched");
        EXPECT_TRUE(out.attributes.empty());
    }
}

TEST(XmlDocument, ADoctypeWithoutInternalSubsetIsReadAndItsDtdIsNot) {
    plat::XmlNode out;
    // The DTD named here does not exist, so a parser that insisted on loading it would fail this
    // document.
    ASSERT_TRUE(plat::ParseXml(
        "<!DOCTYPE Screen SYSTEM \"file:///nonexistent/screen.dtd\"><Screen name=\"a\"/>", out));
    EXPECT_EQ(out.name, "Screen");
    ASSERT_NE(out.Attribute("name"), nullptr);
    EXPECT_EQ(*out.Attribute("name"), "a");
}

TEST(XmlDocument, AttributeValuesDecodeReferencesToGbk) {
    plat::XmlNode out;
    // The bytes are GBK, as layouts are stored.
    ASSERT_TRUE(plat::ParseXml(
        plat::Utf8ToGbk("<Screen a=\"x&amp;y&lt;&gt;&quot;&apos;&#x41;&#20013;\" b=\"\" c=\"确定\"/>"),
        out));
    ASSERT_NE(out.Attribute("a"), nullptr);
    // Both number forms are covered: &#x41; is hexadecimal for A, and &#20013; is decimal for
    // U+4E2D, which becomes two bytes in GBK.
    EXPECT_EQ(*out.Attribute("a"), plat::Utf8ToGbk("x&y<>\"'A中"));
    ASSERT_NE(out.Attribute("b"), nullptr);
    // An empty attribute is present with an empty value, while an absent one gives a null pointer;
    // callers can tell them apart.
    EXPECT_EQ(*out.Attribute("b"), "");
    ASSERT_NE(out.Attribute("c"), nullptr);
    EXPECT_EQ(*out.Attribute("c"), plat::Utf8ToGbk("确定"));
    EXPECT_EQ(out.Attribute("missing"), nullptr);
}

} // namespace
