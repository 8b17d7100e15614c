// The variable editor: reading and setting integer and text variables, and the refused ids and numbers.
#include "Utalismanedit.h"

#include "UGH_tables.h"

#include "Components.h"
#include "ContentEditorFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class VariableEditor : public ContentEditorFixture {
protected:
    std::unique_ptr<TForm6, TFreeDeleter> form{new TForm6(nullptr)};
};

TEST_F(VariableEditor, ReadsAndSetsBothKinds)
{
    // The integer kind is checked from the start, so Button1 reads intvars and Button2 writes
    // them.
    EXPECT_TRUE(form->RadioButton1->Checked());
    intvars[1000] = -42;
    strvars[1000] = "gate open";
    form->Edit1->SetText("1000");
    form->Button1->Click();
    EXPECT_EQ(form->Edit2->Text(), "-42");
    form->Edit2->SetText("17");
    form->Button2->Click();
    EXPECT_EQ(intvars[1000], 17);

    // Switching to the text kind unchecks RadioButton1; the same id 1000 now reads and writes
    // strvars.
    form->RadioButton2->SetChecked(true);
    EXPECT_FALSE(form->RadioButton1->Checked());
    form->Button1->Click();
    EXPECT_EQ(form->Edit2->Text(), "gate open");
    form->Edit2->SetText("gate shut");
    form->Button2->Click();
    EXPECT_EQ(strvars[1000], "gate shut");
    // Setting the text variable leaves the integer with the same id at 17.
    EXPECT_EQ(intvars[1000], 17);
    EXPECT_TRUE(messages.empty());
}

TEST_F(VariableEditor, BadIdsAndNumbersChangeNothing)
{
    // Reading id 0 first puts "5" in Edit2, so the loop can see that refused ids leave it as it
    // was.
    intvars[0] = 5;
    form->Edit1->SetText("0");
    form->Button1->Click();
    // 1001 is one past the top, -1 is below zero and "x" is no number.
    for (const char* id : {"1001", "-1", "x"}) {
        messages.clear();
        form->Edit1->SetText(id);
        form->Button1->Click();
        form->Button2->Click();
        // The read and the set each give the rule once.
        EXPECT_EQ(messages, std::vector<std::string>(2, "var id: a whole number from 0 to 1000")) << id;
        EXPECT_TRUE(form->Edit1->Invalid());
        EXPECT_EQ(form->Edit2->Text(), "5");
    }
    messages.clear();
    form->Edit1->SetText("3");
    intvars[3] = 8;
    // A valid id with a value that is no number is refused, and intvars[3] keeps 8.
    form->Edit2->SetText("eight");
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"value: a whole number from -2147483648 to 2147483647"});
    EXPECT_EQ(intvars[3], 8);
}

} // namespace
