// Header values and addresses that may go into a message, and messages written and read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/mail/message_text.h"

namespace {

using namespace mail;

// Each row pairs a value with the results expected from headerValueOk and plainAddress on it.
struct TextCase {
    const char* value;
    // In the rows, only values holding a CR, LF or tab fail as header values; commas, spaces,
    // quotes and angle brackets pass.
    bool headerOk;
    bool addressOk;
};

// gtest finds this overload to name a failing parameter by its quoted value instead of dumping the
// struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class MessageTextValues : public ::testing::TestWithParam<TextCase> {};

TEST_P(MessageTextValues, HeaderValuesAndAddressesAreChecked) {
    const TextCase c = GetParam();
    EXPECT_EQ(headerValueOk(c.value), c.headerOk) << c.value;
    EXPECT_EQ(plainAddress(c.value), c.addressOk) << c.value;
}

// Both Bcc rows fail on both checks: a bare LF is refused as well as CR LF, since either would
// begin a new header line.
INSTANTIATE_TEST_SUITE_P(
    MessageText, MessageTextValues,
    ::testing::Values(TextCase{"sector@tarvo.example", true, true},
                      TextCase{"ADMINISTRACION CENTRAL", true, false},
                      TextCase{"a@b.c\r\nBcc: otro@x.y", false, false},
                      TextCase{"a@b.c\nBcc: otro@x.y", false, false},
                      TextCase{"Asunto\ttabulado", false, false},
                      TextCase{"a@b.c, otro@x.y", true, false},
                      TextCase{"a@b.c;otro@x.y", true, false},
                      TextCase{"a @b.c", true, false},
                      TextCase{"Nombre <a@b.c>", true, false},
                      TextCase{"\"a\"@b.c", true, false},
                      TextCase{"a@b@c", true, false},
                      TextCase{"@b.c", true, false},
                      TextCase{"a@", true, false},
                      TextCase{"a@b..c", true, false},
                      TextCase{"", true, false}));

TEST(MessageText, WrittenMessageReadsBackWithEncodedWordsAndQuotedNames) {
    OutgoingMessage m;
    m.from = {"VELMARO - OFICINA PERSONAL", "personal@tarvo.example"};
    // The names carry Latin-1 bytes and a comma, so the written header must both encode and quote
    // them.
    m.to = {{"Ca\xF1" "ada, Dep\xF3sito", "canada@tarvo.example"}, {"Obras, Taller", "obras@tarvo.example"}};
    m.subject = "Parte 04/03/11 - CA\xD1" "ADA";
    // The explicit length keeps the embedded NUL and 0xFF bytes, which a C-string constructor
    // would cut off at the NUL. They must come back unchanged through base64.
    m.files = {{"ParteDiarioPersonal.PDF", "application/pdf", std::string("%PDF-1.4\n\x00\xFF binary", 19)}};
    const std::string text = composeMessage(m);

    // Every line ends in CR LF; the subject is an encoded word, the name with a comma quoted.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << at;
    EXPECT_NE(text.find("Subject: Parte 04/03/11 - =?UTF-8?"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Obras, Taller\" <obras@tarvo.example>"), std::string::npos) << text;
    // The raw Latin-1 byte of the subject must appear nowhere in the text, so it was encoded
    // rather than copied.
    EXPECT_EQ(text.find("CA\xD1"), std::string::npos);
    EXPECT_NE(text.find("Content-Transfer-Encoding: base64"), std::string::npos);
    EXPECT_NE(text.find("Message-Id: <"), std::string::npos) << text;

    // The parsed message must give back the subject, names, addresses and attachment bytes that
    // were written.
    const ReceivedMessage r = parseMessage(text, true);
    EXPECT_EQ(r.subject, m.subject);
    EXPECT_EQ(r.from.name, m.from.name);
    EXPECT_EQ(r.from.address, m.from.address);
    ASSERT_EQ(r.to.size(), 2u);
    EXPECT_EQ(r.to[0].name, m.to[0].name);
    EXPECT_EQ(r.to[0].address, m.to[0].address);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].name, "ParteDiarioPersonal.PDF");
    EXPECT_EQ(r.files[0].contentType, "application/pdf");
    EXPECT_EQ(r.files[0].data, m.files[0].data);
    EXPECT_EQ(r.note, "");
    // The outgoing message sets no date, so this one is filled in while the message is composed or
    // parsed.
    EXPECT_FALSE(r.date.empty());
}

}  // namespace
