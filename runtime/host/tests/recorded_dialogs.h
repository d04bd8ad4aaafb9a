// A dialog host for tests: records every request and gives the answers
// queued in advance; while held, a dialog stays on screen unanswered.
#pragma once

#include <deque>
#include <vector>

#include "runtime/host/dialogs.h"

class RecordedDialogs final : public DialogHost {
public:
    RecordedDialogs() : m_previous(Dialog_SetHost(this)) {}
    ~RecordedDialogs() override { Dialog_SetHost(m_previous); }

    void Begin(const DialogRequest& request) override {
        requests.push_back(request);
        m_open = true;
    }
    bool Poll(DialogAnswer* answer) override {
        if (!m_open || hold) return false;
        if (unansweredPolls > 0) {
            --unansweredPolls;
            return false;
        }
        m_open = false;
        *answer = answers.empty() ? DialogAnswer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        return true;
    }
    void Cancel() override { m_open = false; }

    void Answer(int button, std::string text = "", std::string second = "") {
        answers.push_back({button, std::move(text), std::move(second)});
    }

    std::vector<DialogRequest> requests;
    std::deque<DialogAnswer> answers;
    bool hold = false;
    // Looks at the box that find it still unanswered before the answer comes.
    int unansweredPolls = 0;

private:
    DialogHost* m_previous;
    bool m_open = false;
};
