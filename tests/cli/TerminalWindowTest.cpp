// The terminal's window operations: rules answer the questions, and nothing is printed as a
// question.
#include "cli/TerminalWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalWindowTest, QuestionsAreAnsweredByRuleOrDeclinedAndKeptAsMessages)
{
    // An unnamed question (TQuestion::None) gets the refusing button, Cancel or No, and is kept as
    // declined, while a plain OK notice is kept without that mark. A named question keeps no
    // message. Of those, only the merge refused without --merge sets a flag, so the Cancel for
    // RemoveUnusedServers leaves no trace.
    const struct {
        const char *What;
        TMsgButtons Buttons;
        TQuestion Question;
        bool Merge;
        TMsgResult Answer;
        bool Kept; // as a message for the session to print
        bool Declined;
        bool MergeDeclined;
    } cases[] = {
        {"a refusal", TMsgButtons::OK, TQuestion::None, false, TMsgResult::OK, true, false, false},
        {"an overwrite question", TMsgButtons::OKCancel, TQuestion::None, false, TMsgResult::Cancel,
         true, true, false},
        {"a yes/no question", TMsgButtons::YesNo, TQuestion::None, false, TMsgResult::No, true,
         true, false},
        {"the merge without --merge", TMsgButtons::OKCancel, TQuestion::ConfirmMerge, false,
         TMsgResult::Cancel, false, false, true},
        {"the merge with --merge", TMsgButtons::OKCancel, TQuestion::ConfirmMerge, true,
         TMsgResult::OK, false, false, false},
        {"the move", TMsgButtons::YesNo, TQuestion::ConfirmMove, false, TMsgResult::Yes, false,
         false, false},
        {"the load's removal", TMsgButtons::OKCancel, TQuestion::RemoveUnusedServers, false,
         TMsgResult::Cancel, false, false, false},
        {"the save", TMsgButtons::OKCancel, TQuestion::SaveChanges, false, TMsgResult::OK, false,
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // A new window for each row, so that no message or merge flag carries over from the row
        // before.
        TTerminalWindow window(QStringLiteral("map.conf"));
        window.Merge = c.Merge;
        TMessageBox box;
        // The text holds both \r\n and \n, and each must come back as one space, which makes the
        // kept message a single line.
        box.Text = QStringLiteral("Файл изменен на диске после чтения:\r\n/x/map.conf\r\n"
                                  "Перезаписать его?");
        box.Buttons = c.Buttons;
        box.Question = c.Question;
        EXPECT_EQ(window.ShowMessage(box), c.Answer);
        const auto messages = window.TakeMessages();
        // Ends the test on a wrong count, since messages[0] below would be out of range in an
        // empty list.
        ASSERT_EQ(messages.size(), c.Kept ? 1u : 0u);
        if (c.Kept) {
            EXPECT_EQ(messages[0].Text, QStringLiteral("Файл изменен на диске после чтения: "
                                                       "/x/map.conf Перезаписать его?"));
            EXPECT_EQ(messages[0].Declined, c.Declined);
        }
        // A refused merge keeps no message, so this flag is what tells the caller of it.
        EXPECT_EQ(window.TakeMergeDeclined(), c.MergeDeclined);
    }
}

} // namespace
