#include "MailFixture.h"
#include "MimeReader.h"

#include <mapi/MailLayer.h>
#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace orvane::test {
namespace {

struct Script {
    std::vector<Win32DialogKind> kinds;
    std::vector<std::string> texts;
    std::function<void(Win32DialogRequest*)> act;
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<Script*>(self);
        s->kinds.push_back(r->kind);
        s->texts.push_back(r->text ? r->text : "");
        r->button = IDOK;
        if (s->act)
            s->act(r);
    }
};

class MailLayer : public ::testing::Test {
protected:
    void SetUp() override { Win32SetDialogScript(&Script::Answer, &script); }
    void TearDown() override { Win32SetDialogScript(nullptr, nullptr); }

    std::unique_ptr<CMailSession> Logon()
    {
        std::unique_ptr<CMailSession> session;
        EXPECT_EQ(CMailSession::Logon(nullptr, MAIL_LOGON_UI, session), S_OK);
        return session;
    }
    // A message of the session to two recipients with a picture attached.
    std::unique_ptr<CMailMessage> Message(CMailSession& session, const std::string& attachment)
    {
        std::unique_ptr<CMailMessage> m;
        EXPECT_EQ(session.CreateMessage(m), S_OK);
        EXPECT_EQ(m->SetSubject("Gr\xFC\xDF" "e aus dem Urlaub"), S_OK);  // ANSI, as the dialog gives it
        EXPECT_EQ(m->SetBody("Line one\r\nZweite Zeile: \xE4\xF6\xFC\r\n.\r\nlast"), S_OK);
        EXPECT_EQ(m->ModifyRecipients({{"Ann", "ann@example.org"}, {"", "bob@example.net"}}, false), S_OK);
        EXPECT_EQ(m->AttachFile(attachment.c_str(), "Wesk Image.jpg"), S_OK);
        return m;
    }
    std::string Picture() const
    {
        std::string path = mail.Dir().File("picture.jpg");
        std::vector<unsigned char> bytes;
        for (int i = 0; i < 1000; ++i)
            bytes.push_back((unsigned char)(i * 37 + i / 7));
        WriteBytes(path, bytes);
        return path;
    }
    // What a mail program would show of the message.
    void ExpectReadsBack(const std::string& text, const std::string& picture) const
    {
        MimeMessage m = ReadMime(text);
        EXPECT_EQ(mime::DecodeWords(m.top.Header("subject")), "Gr\xC3\xBC\xC3\x9F" "e aus dem Urlaub");
        EXPECT_EQ(m.top.Header("to"), "Ann <ann@example.org>, bob@example.net");
        EXPECT_EQ(m.top.Header("mime-version"), "1.0");
        EXPECT_EQ(m.top.headers.count("bcc"), 0u);
        EXPECT_NE(m.top.Header("date"), "");
        EXPECT_NE(m.top.Header("message-id").find('@'), std::string::npos);
        EXPECT_EQ(m.top.Header("content-type").rfind("multipart/mixed;", 0), 0u);
        ASSERT_EQ(m.parts.size(), 2u);
        EXPECT_EQ(m.parts[0].Header("content-type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(m.parts[0].content, "Line one\nZweite Zeile: \xC3\xA4\xC3\xB6\xC3\xBC\n.\nlast");
        EXPECT_EQ(m.parts[1].Header("content-type"), "image/jpeg; name=\"Wesk Image.jpg\"");
        EXPECT_EQ(m.parts[1].Header("content-disposition"), "attachment; filename=\"Wesk Image.jpg\"");
        EXPECT_EQ(m.parts[1].content, MailSetup::Read(picture));
    }

    MailSetup mail;
    Script script;
};

TEST_F(MailLayer, InstalledMeansASettingWithATransport)
{
    struct Case {
        const char* what;
        std::string settings;  // "-" for no file
        HRESULT result;
        size_t messages;  // boxes shown
    } cases[] = {
        {"no settings", "-", MAIL_E_NOT_INSTALLED, 0},
        {"no transport", "from = me@example.org\n", MAIL_E_NOT_INSTALLED, 0},
        {"an unknown transport", "transport = pigeon\n", MAIL_E_NOT_INSTALLED, 0},
        {"sendmail by a relative name", "transport = sendmail\nsendmail = sendmail\n", MAIL_E_LOGON_FAILED, 1},
        {"sendmail that cannot run", "transport = sendmail\nsendmail = /nonexistent/sendmail\n", MAIL_E_LOGON_FAILED, 1},
        {"the fake sendmail", "transport = SendMail  # any case\nsendmail = " + std::string(ORVANE_FAKE_SENDMAIL) + "\n",
         S_OK, 0},
        {"an outbox made when missing", "transport = outbox\noutbox = " + mail.OutboxFolder().string() + "\n", S_OK, 0},
    };
    for (auto& c : cases) {
        std::filesystem::remove(mail.Config() / "mail.conf");
        if (c.settings != "-")
            mail.Settings(c.settings);
        script.kinds.clear();
        std::unique_ptr<CMailSession> session;
        EXPECT_EQ(CMailSession::Logon(nullptr, MAIL_LOGON_UI, session), c.result) << c.what;
        EXPECT_EQ(session != nullptr, c.result == S_OK) << c.what;
        EXPECT_EQ(script.kinds.size(), c.messages) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(mail.OutboxFolder()));
    // Without MAIL_LOGON_UI nobody is told.
    mail.Settings("transport = sendmail\nsendmail = /nonexistent/sendmail\n");
    script.kinds.clear();
    std::unique_ptr<CMailSession> session;
    EXPECT_EQ(CMailSession::Logon(nullptr, 0, session), MAIL_E_LOGON_FAILED);
    EXPECT_TRUE(script.kinds.empty());
}

TEST_F(MailLayer, AddressesThatCouldInjectAreRefused)
{
    struct Case {
        const char* address;
        bool safe;
    } cases[] = {
        {"ann@example.org", true},
        {"o'brien@example.org", true},
        {"root", true},  // a local mailbox
        {"", false},
        {"ann@example.org\r\nBcc: eve@example.org", false},
        {"ann@example.org\nBcc: eve@example.org", false},
        {"\"Ann\"@example.org", false},
        {"ann@example.org, eve@example.org", false},
        {"ann@example.org,eve@example.org", false},
        {"Ann <ann@example.org>", false},
        {"<ann@example.org>", false},
        {"ann@example.org;eve@example.org", false},
        {"-oQ/tmp/x@example.org", false},  // would be a sendmail option
        {"ann (comment)@example.org", false},
        {"ann@[127.0.0.1]", false},
        {"\xE4nn@example.org", false},
        {"ann\t@example.org", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(MailIsSafeAddress(c.address), c.safe) << c.address;
    // The longest address a mail path holds, and one character more.
    const std::string longest = std::string(254 - 12, 'a') + "@example.org";
    EXPECT_TRUE(MailIsSafeAddress(longest));
    EXPECT_FALSE(MailIsSafeAddress("a" + longest));
    EXPECT_EQ(ParseMailAddressBook("Long = " + longest + "\nLonger = a" + longest + "\n").size(), 1u);
    // A zero byte would cut the address where it is checked but not where
    // it is written.
    using namespace std::string_literals;
    EXPECT_FALSE(MailIsSafeAddress("a\0b@example.org"s));
    EXPECT_TRUE(ParseMailAddressBook("Nul = a\0b@example.org\n"s).empty());

    mail.UseOutbox();
    std::unique_ptr<CMailSession> session = Logon();
    std::unique_ptr<CMailMessage> m;
    ASSERT_EQ(session->CreateMessage(m), S_OK);
    EXPECT_EQ(m->ModifyRecipients({{"", "ann@example.org"}, {"", "eve@example.org\r\nBcc: x@y"}}, false),
              MAIL_E_INVALID_ADDRESS);
    EXPECT_TRUE(m->Recipients().empty());  // nothing of a refused list is taken
    EXPECT_EQ(m->Submit(), MAIL_E_NO_RECIPIENTS);
    EXPECT_TRUE(mail.Outbox().empty());
}

TEST_F(MailLayer, NamesResolveThroughTheBookOrAsPlainAddresses)
{
    mail.UseOutbox();
    mail.Book("# friends\nAnn Example = ann@example.org\nJ\xC3\xBCrgen = juergen@example.de\n"
              "Bad = eve@example.org, mallory@example.org\nno address here\n");
    std::unique_ptr<CMailSession> session = Logon();
    ASSERT_EQ(session->AddressBook().size(), 2u);  // the unsafe entry is left out
    struct Case {
        const char* name;
        HRESULT result;
        const char* address;
    } cases[] = {
        {"Ann Example", S_OK, "ann@example.org"},
        {"  ann example ", S_OK, "ann@example.org"},
        {"ANN@example.org", S_OK, "ann@example.org"},  // the book's address
        {"carol@example.com", S_OK, "carol@example.com"},
        {"Carol", MAIL_E_UNRESOLVED, ""},
        {"Bad", MAIL_E_UNRESOLVED, ""},
        {"a@b@c", MAIL_E_UNRESOLVED, ""},
        {"@example.org", MAIL_E_UNRESOLVED, ""},
        {"", MAIL_E_UNRESOLVED, ""},
        {"carol@example.com\r\nBcc: eve@example.org", MAIL_E_INVALID_ADDRESS, ""},
        {"Carol <carol@example.com>", MAIL_E_INVALID_ADDRESS, ""},
    };
    for (auto& c : cases) {
        SMailRecipient r;
        EXPECT_EQ(session->ResolveName(c.name, r), c.result) << c.name;
        EXPECT_EQ(r.address, c.address) << c.name;
    }
}

TEST_F(MailLayer, SendmailIsGivenTheRecipientsAsArgumentsAndTheMessageOnItsInput)
{
    mail.UseSendmail("from = me@example.org\n");
    std::string picture = Picture();
    std::unique_ptr<CMailSession> session = Logon();
    std::unique_ptr<CMailMessage> m = Message(*session, picture);
    ASSERT_EQ(m->Submit(), S_OK);
    EXPECT_TRUE(m->Submitted());
    std::vector<std::string> args = {"-i", "--", "ann@example.org", "bob@example.net"};
    EXPECT_EQ(mail.SendmailArgs(), args);
    std::string input = mail.SendmailInput();
    EXPECT_EQ(input.find('\r'), std::string::npos);  // sendmail takes local line ends
    EXPECT_EQ(ReadMime(input).top.Header("from"), "me@example.org");
    ExpectReadsBack(input, picture);
    // Gone once: not again, and not changed afterwards.
    EXPECT_EQ(m->Submit(), MAIL_E_SUBMITTED);
    EXPECT_EQ(m->SetSubject("later"), MAIL_E_SUBMITTED);

    // A sendmail that fails is a failure; the message may be sent again.
    std::unique_ptr<CMailMessage> failing = Message(*session, picture);
    MailSetup::SendmailStatus(75);
    EXPECT_EQ(failing->Submit(), MAIL_E_TRANSPORT);
    EXPECT_FALSE(failing->Submitted());
    MailSetup::SendmailStatus(0);
    EXPECT_EQ(failing->Submit(), S_OK);
}

TEST_F(MailLayer, TheOutboxGetsOneWholeMessageThatStaysAfterTheMessageIsGone)
{
    mail.UseOutbox();
    std::string picture = Picture();
    std::unique_ptr<CMailSession> session = Logon();
    {
        std::unique_ptr<CMailMessage> m = Message(*session, picture);
        ASSERT_EQ(m->Submit(), S_OK);
    }
    {
        std::unique_ptr<CMailMessage> draft = Message(*session, picture);  // never submitted
    }
    std::vector<std::filesystem::path> files = mail.Outbox();
    ASSERT_EQ(files.size(), 1u);  // no temporary file left, no draft written
    EXPECT_EQ(files[0].extension(), ".eml");
    EXPECT_EQ(std::filesystem::status(files[0]).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    std::string text = MailSetup::Read(files[0]);
    EXPECT_TRUE(ReadMime(text).crlf);
    EXPECT_EQ(ReadMime(text).top.headers.count("from"), 0u);  // none set
    ExpectReadsBack(text, picture);

    // An outbox that cannot take the message.
    chmod(mail.OutboxFolder().c_str(), 0500);
    std::unique_ptr<CMailMessage> m = Message(*session, picture);
    if (geteuid() != 0) {
        EXPECT_EQ(m->Submit(), MAIL_E_TRANSPORT);
        EXPECT_FALSE(m->Submitted());
    }
    chmod(mail.OutboxFolder().c_str(), 0700);
    std::filesystem::remove_all(mail.OutboxFolder());
    EXPECT_EQ(m->Submit(), MAIL_E_TRANSPORT);
}

TEST_F(MailLayer, HeaderTextsCannotStartHeadersOfTheirOwn)
{
    mail.UseOutbox();
    std::unique_ptr<CMailSession> session = Logon();
    std::unique_ptr<CMailMessage> m;
    ASSERT_EQ(session->CreateMessage(m), S_OK);
    std::string longSubject(200, 'x');
    struct Case {
        std::string subject;
        std::string shown;
    } cases[] = {
        {"Hello\r\nBcc: eve@example.org", "Hello  Bcc: eve@example.org"},
        {"plain", "plain"},
        {"=?UTF-8?B?ZXZl?=", "=?UTF-8?B?ZXZl?="},  // kept as typed, not decoded
        {longSubject, longSubject},
        {"\xE9t\xE9 " + std::string(60, '\xE0'), "\xC3\xA9t\xC3\xA9 " + [] {
             std::string s;
             for (int i = 0; i < 60; ++i)
                 s += "\xC3\xA0";
             return s;
         }()},
    };
    ASSERT_EQ(m->ModifyRecipients({{"", "ann@example.org"}}, false), S_OK);
    for (auto& c : cases) {
        ASSERT_EQ(m->SetSubject(c.subject.c_str()), S_OK);
        std::string text = m->Compose();
        MimeMessage read = ReadMime(text);
        EXPECT_EQ(read.top.headers.count("bcc"), 0u) << c.subject;
        EXPECT_EQ(mime::DecodeWords(read.top.Header("subject")), c.shown) << c.subject;
        size_t lineStart = 0;
        while (lineStart < text.size()) {
            size_t end = text.find("\r\n", lineStart);
            EXPECT_LE(end - lineStart, 998u);
            lineStart = end + 2;
        }
    }
}

TEST_F(MailLayer, TheAddressListStartsWithTheRecipientsChosen)
{
    mail.UseOutbox();
    mail.Book("Ann = ann@example.org\nBob = bob@example.net\n");
    std::unique_ptr<CMailSession> session = Logon();
    std::vector<std::string> shown;
    std::vector<bool> selected;
    script.act = [&](Win32DialogRequest* r) {
        ASSERT_EQ(r->kind, kWin32DialogBox);
        HWND list = nullptr;
        for (int id = 1; id < 200 && !list; ++id)
            if (HWND w = GetDlgItem(r->dialog, id); w && SendMessageA(w, LB_GETCOUNT, 0, 0) > 0)
                list = w;
        ASSERT_NE(list, nullptr);
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[128];
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
            shown.push_back(text);
            selected.push_back(SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0);
        }
        // The user adds Bob and drops the typed address.
        SendMessageA(list, LB_SETSEL, TRUE, 1);
        SendMessageA(list, LB_SETSEL, FALSE, 2);
        r->button = IDOK;
    };
    std::vector<SMailRecipient> recipients = {{"Ann", "ann@example.org"}, {"", "carol@example.com"}};
    ASSERT_EQ(session->Address(nullptr, "Choose Recipients", recipients), S_OK);
    std::vector<std::string> expectShown = {"Ann <ann@example.org>", "Bob <bob@example.net>", "carol@example.com"};
    EXPECT_EQ(shown, expectShown);
    EXPECT_EQ(selected, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].address, "ann@example.org");
    EXPECT_EQ(recipients[1].address, "bob@example.net");

    script.act = [](Win32DialogRequest* r) { r->button = IDCANCEL; };
    EXPECT_EQ(session->Address(nullptr, "Choose Recipients", recipients), MAIL_E_CANCELLED);
    EXPECT_EQ(recipients.size(), 2u);
}

}  // namespace
}  // namespace orvane::test
