#pragma once

#include "window/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Answers the window's questions from a script and records every one. Without a scripted answer
// a box gets its affirmative button and the input query is cancelled.
class TScriptedDialogs : public IDialogs {
public:
    struct TQuery {
        QString Caption, Prompt, InitialValue;
    };

    std::vector<TMessageBox> Boxes;
    std::vector<TQuery> Queries;
    std::deque<TMsgResult> Answers;
    std::deque<std::optional<QString>> Inputs;
    std::function<void()> OnBox; // runs when a box is shown, before it is answered

    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        Boxes.push_back(box);
        if (OnBox)
            OnBox();
        if (!Answers.empty()) {
            const TMsgResult answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return box.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }

    // A box that offered to show the changes is recorded in Offers (its index in Boxes); with
    // PressShowChanges the offer is taken once before the box is answered.
    std::vector<size_t> Offers;
    bool PressShowChanges = false;

    TMsgResult ShowMessageOfferingChanges(const TMessageBox &box,
                                          const std::function<void()> &showChanges) override
    {
        Offers.push_back(Boxes.size());
        if (PressShowChanges)
            showChanges();
        return ShowMessage(box);
    }

    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &initialValue) override
    {
        Queries.push_back({caption, prompt, initialValue});
        if (Inputs.empty())
            return std::nullopt;
        const std::optional<QString> answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessageBox &box : Boxes)
            texts << box.Text;
        return texts;
    }
};
