// A flag raised for the length of a scope. A walk that reads a kept order
// marks it in use, so a walk nested in one of its handlers keeps to the links
// and never rewrites the order the outer walk holds. A null flag does nothing.
#pragma once

class BusyFlag {
public:
    explicit BusyFlag(bool* flag) : m_flag(flag) {
        if (m_flag) *m_flag = true;
    }
    ~BusyFlag() {
        if (m_flag) *m_flag = false;
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool* m_flag;
};
