// A variable set for a scope and put back however the scope is left, an
// error unwinding through it included.
#pragma once

template <class T>
class ValueScope {
public:
    ValueScope(T& variable, T value) : m_variable(variable), m_saved(variable) { variable = value; }
    ~ValueScope() { m_variable = m_saved; }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    T& m_variable;
    T m_saved;
};
