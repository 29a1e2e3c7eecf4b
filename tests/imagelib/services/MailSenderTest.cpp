#include "MailFixture.h"
#include "MimeReader.h"
#include "PictureTestSupport.h"
#include "ScriptedDialogs.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "services/CMailFileDialog.h"
#include "services/CMailFileDialog.h"
#include "services/CMailSender.h"

#include <foundation/CNavigator.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace orvane::test;
namespace fs = std::filesystem;

constexpr long kJpegType = 0x4A504547;

class MailSender : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        mail = std::make_unique<MailSetup>();
        mail->Book("Ann = ann@example.org\nBob = bob@example.net\n");
        picture.reset(NewOmbrixDiscardImage(40, 30));
        ASSERT_TRUE(picture);
        CImNavigator navigator(picture.get());
        for (unsigned long y = 0; y < navigator.TotalY(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(navigator.B_() + y * navigator.BytesPerRow());
            for (unsigned long x = 0; x < navigator.TotalX(); ++x)
                row[x] = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40;
        }
    }
    void TearDown() override
    {
        dialogs.act = nullptr;
        picture.reset();
        mail.reset();
        PictureTest::TearDown();
    }
    // The picture as the mail dialog writes it.
    std::string ExpectedAttachment()
    {
        std::string path = mail->Dir().File("expected.jpg");
        CExImageFile writer(CFileSp(path.c_str()), kJpegType, 0);
        EXPECT_EQ(writer.Begin(picture.get(), 1, 72, 72), 0);
        EXPECT_EQ(writer.WriteRows(), 0);
        return MailSetup::Read(path);
    }
    // Fills the mail dialog's fields and presses a button; other dialogs get
    // the given answer.
    void Answer(const std::string& to, const std::string& subject, const std::string& text, int button,
                std::function<void(Win32DialogRequest*)> others = nullptr)
    {
        dialogs.act = [=](Win32DialogRequest* r) {
            if (r->kind == kWin32DialogBox && std::string(r->title) == "Email Dialog") {
                SetDlgItemTextA(r->dialog, 1007, to.c_str());
                SetDlgItemTextA(r->dialog, 1005, subject.c_str());
                SetDlgItemTextA(r->dialog, 1006, text.c_str());
                SendDlgItemMessageA(r->dialog, button, BM_CLICK, 0, 0);
            } else if (others) {
                others(r);
            }
        };
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const AskedDialog& a : dialogs.asked)
            if (a.kind == kWin32MessageBox)
                texts.push_back(a.title + ": " + a.text);
        return texts;
    }
    // No picture file is left behind, in the application or anywhere in
    // the temporary folder.
    void ExpectNoPictureLeft() const
    {
        char temporary[MAX_PATH] = {};
        GetTempPathA(sizeof temporary, temporary);
        for (const fs::path& folder : {fs::path(temporary), host->App()})
            for (auto& e : fs::recursive_directory_iterator(folder))
                EXPECT_NE(e.path().filename(), kMailedPictureName) << e.path();
    }

    std::unique_ptr<MailSetup> mail;
    std::unique_ptr<CImage> picture;
    ScriptedDialogs dialogs;
};

TEST_F(MailSender, WithoutATransportTheUserIsToldOnce)
{
    CMailSender sender(nullptr);
    EXPECT_FALSE(sender.IsValid());
    EXPECT_EQ(sender.Prepare(), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Mail: Mail cannot be sent from this computer because no mail system is set up."});
    // The dialog ends quietly after that one message.
    dialogs.asked.clear();
    CMailImageFileDialog dialog(picture.get(), nullptr);
    EXPECT_EQ(dialog.ShowDialog(), 0);
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(dialogs.Count(kWin32DialogBox), 0u);
}

TEST_F(MailSender, RecipientTextsAreSplitResolvedAndChecked)
{
    mail->UseOutbox();
    struct Case {
        const char* text;
        const char* recipients;
    } cases[] = {
        {"ann@example.org; bob@example.net", "ann@example.org;bob@example.net"},
        {"ann@example.org;;bob@example.net", "ann@example.org;bob@example.net"},
        {"ann@example.org ;  ; bob@example.net   ", "ann@example.org;bob@example.net"},
        {"  ann@example.org", "ann@example.org"},
        {"Ann;bob", "ann@example.org;bob@example.net"},  // through the address book
        {"Carol", ""},                                   // resolved by nothing: dropped
        {"ann@example.org\r\nBcc: eve@example.org; bob@example.net", "bob@example.net"},
        {"ann@example.org\nBcc: eve@example.org", ""},
        {"ann@example.org, eve@example.org", ""},
        {"Eve <eve@example.org>", ""},
        {"\"Eve\"@example.org", ""},
        {"-oQ/tmp/x@example.org", ""},
    };
    CMailSender sender(nullptr);
    ASSERT_TRUE(sender.IsValid());
    for (auto& c : cases) {
        ASSERT_EQ(sender.Prepare(), 0);
        std::string text = c.text;
        EXPECT_EQ(sender.AddReceips(text.data(), 1), 0) << c.text;
        char joined[256];
        ASSERT_EQ(sender.GetReceips(joined, sizeof joined), 0);
        EXPECT_STREQ(joined, c.recipients) << c.text;
    }

    // Replace and add; a short buffer takes the addresses that fit.
    ASSERT_EQ(sender.Prepare(), 0);
    char ann[] = "Ann", bob[] = "Bob", two[] = "carol@example.com;dave@example.com", empty[] = "";
    ASSERT_EQ(sender.AddReceips(ann, 1), 0);
    ASSERT_EQ(sender.AddReceips(bob, 0), 0);
    char joined[256];
    sender.GetReceips(joined, sizeof joined);
    EXPECT_STREQ(joined, "ann@example.org;bob@example.net");
    sender.GetReceips(joined, 20);
    EXPECT_STREQ(joined, "ann@example.org");
    // An address goes in while it, the text before it and one more
    // character stay below the size: 15 characters need 17, the second
    // address after "ann@example.org;" 33.
    const struct {
        long size;
        const char* joined;
    } bounds[] = {
        {17, "ann@example.org"}, {16, ""}, {33, "ann@example.org;bob@example.net"}, {32, "ann@example.org"}, {1, ""},
    };
    for (const auto& b : bounds) {
        std::string buffer(size_t(b.size) + 1, '\x7F');
        ASSERT_EQ(sender.GetReceips(buffer.data(), b.size), 0) << b.size;
        EXPECT_STREQ(buffer.c_str(), b.joined) << b.size;
        EXPECT_EQ(buffer[size_t(b.size)], '\x7F') << b.size << ": nothing written past the size";
    }
    EXPECT_EQ(sender.GetReceips(joined, 0), kUlvraErrUnexpectedStatus);
    ASSERT_EQ(sender.AddReceips(two, 1), 0);
    sender.GetReceips(joined, sizeof joined);
    EXPECT_STREQ(joined, "carol@example.com;dave@example.com");
    EXPECT_EQ(sender.AddReceips(empty, 1), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(sender.AddReceips(nullptr, 1), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(sender.AttachFile(nullptr), kUlvraErrInvalidFormat);
    std::string missing = mail->Dir().File("missing.jpg");
    EXPECT_EQ(sender.AttachFile(missing.data()), kUlvraErrFileNotFound);

    // No recipient, no message.
    ASSERT_EQ(sender.Prepare(), 0);
    EXPECT_EQ(sender.Submit(), kUlvraErrUnexpectedStatus);
    EXPECT_TRUE(mail->Outbox().empty());
}

TEST_F(MailSender, TheDialogSendsThePictureThroughSendmail)
{
    mail->UseSendmail();
    Answer("ann@example.org; bob@example.net ", "Gr\xFC\xDF" "e", "Hello\r\nWorld", IDOK);
    CMailImageFileDialog dialog(picture.get(), nullptr);
    ASSERT_TRUE(dialog.IsValid());
    EXPECT_EQ(dialog.ShowDialog(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Mail: The pictures have been sent."});
    EXPECT_EQ(mail->SendmailArgs(), (std::vector<std::string>{"-i", "--", "ann@example.org", "bob@example.net"}));
    MimeMessage m = ReadMime(mail->SendmailInput());
    EXPECT_EQ(mime::DecodeWords(m.top.Header("subject")), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(m.top.Header("to"), "Ann <ann@example.org>, Bob <bob@example.net>");  // known to the book
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].content, "Hello\nWorld");
    EXPECT_EQ(m.parts[1].Header("content-type"), "image/jpeg; name=\"Wesk Image.jpg\"");
    EXPECT_EQ(m.parts[1].content, ExpectedAttachment());
    ExpectNoPictureLeft();
}

TEST_F(MailSender, PrintingWithTheOptionKeyReachesTheMailDialog)
{
    mail->UseSendmail();
    Answer("ann@example.org", "Card", "", IDOK);
    EXPECT_EQ(ShowMailImageDialog(picture.get(), nullptr), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Mail: The pictures have been sent."});
    ASSERT_EQ(ReadMime(mail->SendmailInput()).parts.size(), 2u);
}

TEST_F(MailSender, TheAddressBookShowsTheTypedNamesAndWritesBackTheChoice)
{
    mail->UseSendmail();
    std::vector<std::string> listed;
    std::vector<bool> chosen;
    std::string written;
    std::vector<std::string> labels;
    dialogs.act = [&](Win32DialogRequest* r) {
        if (r->kind != kWin32DialogBox)
            return;
        if (std::string(r->title) == "Choose Recipients") {
            HWND list = GetDlgItem(r->dialog, 100);
            for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                char text[128];
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
                listed.push_back(text);
                chosen.push_back(SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0);
            }
            SendMessageA(list, LB_SETSEL, TRUE, 1);  // Bob as well
            r->button = IDOK;
            return;
        }
        for (int id : {1001, 1004, 1000, IDOK, IDCANCEL}) {
            char text[64];
            GetDlgItemTextA(r->dialog, id, text, sizeof text);
            labels.push_back(text);
        }
        SetDlgItemTextA(r->dialog, 1007, "Ann; carol@example.com");
        SendDlgItemMessageA(r->dialog, 1000, BM_CLICK, 0, 0);
        char field[256];
        GetDlgItemTextA(r->dialog, 1007, field, sizeof field);
        written = field;
        SendDlgItemMessageA(r->dialog, IDCANCEL, BM_CLICK, 0, 0);
    };
    CMailImageFileDialog dialog(picture.get(), nullptr);
    EXPECT_EQ(dialog.ShowDialog(), 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"Receipient:", "Subject:", "Address Book...", "Send", "Cancel"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"Ann <ann@example.org>", "Bob <bob@example.net>", "carol@example.com"}));
    EXPECT_EQ(chosen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(written, "ann@example.org;bob@example.net;carol@example.com");
    // Cancelled: nothing sent, nothing said, nothing left.
    EXPECT_TRUE(mail->SendmailArgs().empty());
    EXPECT_TRUE(MessageTexts().empty());
    ExpectNoPictureLeft();
}

TEST_F(MailSender, FailuresAreReportedAndLeaveNoPicture)
{
    mail->UseSendmail();
    struct Case {
        const char* what;
        std::string to, subject, text;
        int sendmailStatus;
        long result;
        bool sendmailRan;
        const char* message;
    } cases[] = {
        {"sendmail fails", "ann@example.org", "s", "t", 75, kUlvraErrHandled, true,
         "Mail: The pictures could not be sent."},
        {"only an injection typed", "ann@example.org\r\nBcc: eve@example.org", "s", "t", 0, kUlvraErrHandled, false,
         "Mail: The pictures could not be sent."},
        {"an empty subject and text still send", "ann@example.org", "", "", 0, 0, true,
         "Mail: The pictures have been sent."},
    };
    for (auto& c : cases) {
        fs::remove(mail->Sent() / "args");
        dialogs.asked.clear();
        MailSetup::SendmailStatus(c.sendmailStatus);
        Answer(c.to, c.subject, c.text, IDOK);
        CMailImageFileDialog dialog(picture.get(), nullptr);
        EXPECT_EQ(dialog.ShowDialog(), c.result) << c.what;
        EXPECT_EQ(!mail->SendmailArgs().empty(), c.sendmailRan) << c.what;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.what;
        ExpectNoPictureLeft();
    }
}

TEST_F(MailSender, ASubmittedMessageStaysAndADraftGoes)
{
    mail->UseOutbox();
    {
        CMailSender draft(nullptr);
        ASSERT_EQ(draft.Prepare(), 0);
        char to[] = "ann@example.org";
        ASSERT_EQ(draft.AddReceips(to, 1), 0);
    }
    EXPECT_TRUE(mail->Outbox().empty());
    Answer("Bob", "Harbour", "", IDOK);
    CMailImageFileDialog dialog(picture.get(), nullptr);
    EXPECT_EQ(dialog.ShowDialog(), 0);
    // The sender is gone with the dialog; the message it submitted is not.
    std::vector<fs::path> sent = mail->Outbox();
    ASSERT_EQ(sent.size(), 1u);
    MimeMessage m = ReadMime(MailSetup::Read(sent[0]));
    EXPECT_EQ(m.top.Header("to"), "Bob <bob@example.net>");
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[1].content, ExpectedAttachment());
}

}  // namespace
