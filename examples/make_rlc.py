#!/usr/bin/env python3
"""Writes rlc.csv: a series RLC circuit driven by a 1 V pulse, integrated with RK4.

Columns: time, the source voltage, the capacitor (output) voltage, the inductor
current and the voltage across the resistor.
"""
R, L, C = 10.0, 1e-6, 1e-9          # ohm, henry, farad: rings at about 5 MHz
T_ON, T_END, STEP = 1e-6, 2e-6, 1e-9


def vin(t):
    return 1.0 if 0.0 <= t < T_ON else 0.0


def deriv(t, vc, i):
    return i / C, (vin(t) - R * i - vc) / L


def main():
    sub = 20                           # internal steps per written row
    h = STEP / sub
    t, vc, i = 0.0, 0.0, 0.0
    rows = ["time,V(in),V(out),I(L1),V(R1)"]
    for n in range(int(round(T_END / STEP)) + 1):
        t = n * STEP
        rows.append(",".join(f"{v:.8E}" for v in (t, vin(t), vc, i, R * i)))
        for k in range(sub):
            tk = t + k * h
            a1, b1 = deriv(tk, vc, i)
            a2, b2 = deriv(tk + h / 2, vc + h / 2 * a1, i + h / 2 * b1)
            a3, b3 = deriv(tk + h / 2, vc + h / 2 * a2, i + h / 2 * b2)
            a4, b4 = deriv(tk + h, vc + h * a3, i + h * b3)
            vc += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4)
            i += h / 6 * (b1 + 2 * b2 + 2 * b3 + b4)
    with open("rlc.csv", "w", newline="\n") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
