#pragma once

#include <QtGlobal>

#include <algorithm>

// The largest index in [lo, hi] at which `holds` is true, for a `holds`
// that is true up to some index and false after it; lo - 1 where it holds
// nowhere. It starts at `guess` and gallops outward, so that a right guess
// costs two calls and a wrong one a few more: the message layout's
// measures are what is counted, not the arithmetic around them.
template <typename Holds>
qsizetype lastHolding(qsizetype lo, qsizetype hi, qsizetype guess, Holds &&holds)
{
    if (hi < lo)
        return lo - 1;
    guess = std::clamp(guess, lo, hi);
    qsizetype yes = lo - 1;
    qsizetype no = hi + 1;
    if (holds(guess)) {
        yes = guess;
        for (qsizetype step = 1; yes < hi; step *= 2) {
            const qsizetype probe = std::min(hi, guess + step);
            if (!holds(probe)) {
                no = probe;
                break;
            }
            yes = probe;
        }
    } else {
        no = guess;
        for (qsizetype step = 1; no > lo; step *= 2) {
            const qsizetype probe = std::max(lo, guess - step);
            if (holds(probe)) {
                yes = probe;
                break;
            }
            no = probe;
        }
    }
    while (no - yes > 1) {
        const qsizetype mid = yes + (no - yes) / 2;
        if (holds(mid))
            yes = mid;
        else
            no = mid;
    }
    return yes;
}
