#pragma once

#include <algorithm>

// Work whose own effects can ask for it again while it runs: laying out a
// column whose children resize as they move, placing a window of rows whose
// new views measure themselves. A call from within never nests; it asks for
// one more pass, taken once the current one ends. The passes one outer call
// takes are bounded, so that a feedback loop (each pass asking for another)
// cannot hold the thread: a request still standing after the last pass is
// dropped, and the next call from outside does the work again.
//
//     Rerun m_layout{kLayoutPasses};
//     void layOut() { m_layout.run([this] { placeChildren(); }); }
class Rerun {
public:
    explicit constexpr Rerun(int passes) : m_passes(passes) {}
    Rerun(const Rerun &) = delete;
    Rerun &operator=(const Rerun &) = delete;

    // Runs `work` until it no longer asks for itself, at most the bound's
    // number of times. Called from within `work`, asks for one more pass
    // and returns false at once; otherwise returns true when done.
    template <class Work>
    bool run(Work &&work)
    {
        if (m_running) {
            m_again = true;
            return false;
        }
        m_running = true;
        m_cut = false;
        int pass = 0;
        do {
            m_again = false;
            work();
        } while (m_again && ++pass < m_passes);
        m_taken = std::min(pass + 1, m_passes);
        m_cut = m_again;
        m_again = false;
        m_running = false;
        return true;
    }

    // Asks the pass under way for one more, as a call of run() from within does.
    void again()
    {
        if (m_running)
            m_again = true;
    }
    bool running() const { return m_running; }
    // Whether the last run still had a request standing after its last pass.
    bool cut() const { return m_cut; }
    // The passes the last run took, and the most it may take.
    int taken() const { return m_taken; }
    int passes() const { return m_passes; }

private:
    const int m_passes;
    bool m_running = false;
    bool m_again = false;
    bool m_cut = false;
    int m_taken = 0;
};
