#!/usr/bin/python3
"""Writes Kiv's shipped property tables (data/tables/<Kind>/<Name>.txt).

Run from anywhere: /usr/bin/python3 data/generate_tables.py [output folder]
Needs Debian's python3-iapws (and python3-numpy, which it pulls in). The output is
deterministic; the committed files are this script's output, and a test checks that they
still are.

Where each number comes from is said next to it and, for a reader of the data set, in
data/README.md.
"""

import math
import os
import sys

import numpy
from iapws import IAPWS97
from iapws.ammonia import NH3
from iapws.humidAir import Air

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tables")

# Unit conversions (exact by definition).
LB_PER_FT3_PER_KG_PER_M3 = 1.0 / 16.01846337396014  # 1 lb/ft3 = 16.018463... kg/m3
CP_PER_PA_S = 1000.0
STANDARD_ATMOSPHERE_MPA = 0.101325
GAS_CONSTANT = 8.314462618  # J/(mol K), CODATA 2018 (exact since the 2019 SI)


def kelvin(fahrenheit):
    return (fahrenheit - 32.0) / 1.8 + 273.15


def fmt(value):
    """Six significant digits, as short as the table's number check admits."""
    text = "%.6g" % value
    return text


def write_table(kind, name, lines):
    folder = os.path.join(OUT, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".txt"), "w", newline="\r\n", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


def curve(title, x_header, y_header, points):
    lines = ["", "Property: " + title, x_header + "\t" + y_header]
    lines += ["%s\t%s" % (fmt(x), fmt(y)) for x, y in points]
    return lines


def header(name, source):
    return ["Version: 1", "Name: " + name, "Source: " + source]


# ---------------------------------------------------------------------------------------
# Fluids

def water():
    # IAPWS-IF97 for the states, IAPWS 2008 for the viscosity (both through iapws).
    liquid = list(range(32, 600, 20)) + [600]
    density = []
    viscosity = []
    for f in liquid:
        state = IAPWS97(T=max(kelvin(f), 273.16), x=0)  # saturated liquid
        density.append((f, state.rho * LB_PER_FT3_PER_KG_PER_M3))
        viscosity.append((f, state.mu * CP_PER_PA_S))
    vapor = []
    for f in range(220, 1201, 20):
        state = IAPWS97(T=kelvin(f), P=STANDARD_ATMOSPHERE_MPA)
        vapor.append((f, state.mu * CP_PER_PA_S))
    lines = header("Water", "IAPWS-IF97 and IAPWS 2008 viscosity (python3-iapws); "
                   "liquid saturated, vapor at 14.696 psia")
    lines += curve("Liquid Density", "Temperature: F", "Density: lb/ft3", density)
    lines += curve("Liquid Viscosity", "Temperature: F", "Viscosity: cP", viscosity)
    lines += curve("Vapor Viscosity", "Temperature: F", "Viscosity: cP", vapor)
    lines += fixed(18.015268)
    write_table("Fluid", "Water", lines)


def fixed(molecular_weight):
    return ["", "Property: Fixed Properties", "Label:\tValue:",
            "Molecular Weight\t%s" % fmt(molecular_weight)]


# Molar masses from the IUPAC standard atomic weights (conventional values):
# H 1.008, C 12.011, N 14.007, O 15.999. Air: the dry-air composition of Lemmon et al. (2000).
MOLAR_MASS = {
    "Nitrogen": 2 * 14.007,
    "Oxygen": 2 * 15.999,
    "Carbon Dioxide": 12.011 + 2 * 15.999,
    "Methane": 12.011 + 4 * 1.008,
    "Ammonia": 14.007 + 3 * 1.008,
    "Air": 28.9586,
}

# Lennard-Jones parameters (sigma in angstrom, epsilon/k in kelvin) of Svehla (1962), NASA
# TR R-132, as tabulated in Poling, Prausnitz and O'Connell, The Properties of Gases and
# Liquids, 5th ed., Appendix B.
LENNARD_JONES = {
    "Nitrogen": (3.798, 71.4),
    "Oxygen": (3.467, 106.7),
    "Carbon Dioxide": (3.941, 195.2),
    "Methane": (3.758, 148.6),
}


def chapman_enskog_cp(name, t_kelvin):
    """Dilute-gas viscosity (Chapman-Enskog, Poling et al. eq. 9-3.9) with the collision
    integral of Neufeld, Janzen and Aziz (1972); in cP."""
    sigma, epsilon = LENNARD_JONES[name]
    t_star = t_kelvin / epsilon
    omega = (1.16145 * t_star ** -0.14874 + 0.52487 * math.exp(-0.77320 * t_star)
             + 2.16178 * math.exp(-2.43787 * t_star))
    micropoise = 26.69 * math.sqrt(MOLAR_MASS[name] * t_kelvin) / (sigma ** 2 * omega)
    return micropoise * 1e-4  # 1 cP = 10^4 micropoise


def ideal_gas_lb_ft3(name, t_kelvin):
    rho = STANDARD_ATMOSPHERE_MPA * 1e6 * MOLAR_MASS[name] * 1e-3 / (GAS_CONSTANT * t_kelvin)
    return rho * LB_PER_FT3_PER_KG_PER_M3


def gas(name, low_f, high_f, viscosity_of, source):
    temperatures = list(range(low_f, high_f + 1, 50))
    vapor = [(f, viscosity_of(kelvin(f))) for f in temperatures]
    density = [(f, ideal_gas_lb_ft3(name, kelvin(f))) for f in temperatures]
    lines = header(name, source)
    lines += curve("Vapor Viscosity", "Temperature: F", "Viscosity: cP", vapor)
    lines += curve("Vapor Density", "Temperature: F", "Density: lb/ft3", density)
    lines += fixed(MOLAR_MASS[name])
    write_table("Fluid", name, lines)


def gases():
    ce = ("viscosity: Chapman-Enskog with the Lennard-Jones parameters of Svehla (1962); "
          "density: ideal gas at 14.696 psia")
    for name, low in (("Nitrogen", -200), ("Oxygen", -200), ("Carbon Dioxide", 0), ("Methane", -100)):
        gas(name, low, 1000, lambda t, n=name: chapman_enskog_cp(n, t), ce)
    gas("Air", -200, 1000,
        lambda t: Air(T=t, P=STANDARD_ATMOSPHERE_MPA).mu * CP_PER_PA_S,
        "viscosity: Lemmon and Jacobsen (2004) (python3-iapws) at 14.696 psia; "
        "density: ideal gas at 14.696 psia")


def ammonia():
    # Tillner-Roth et al. (1993) equation of state, Fenghour et al. (1995) viscosity.
    liquid = list(range(-60, 201, 20))
    density = []
    viscosity = []
    for f in liquid:
        state = NH3(T=kelvin(f), x=0)
        density.append((f, state.rho * LB_PER_FT3_PER_KG_PER_M3))
        viscosity.append((f, state.mu * CP_PER_PA_S))
    vapor = [(f, NH3(T=kelvin(f), P=STANDARD_ATMOSPHERE_MPA).mu * CP_PER_PA_S)
             for f in range(0, 601, 50)]
    lines = header("Ammonia", "Tillner-Roth (1993) and Fenghour (1995) (python3-iapws); "
                   "liquid saturated, vapor at 14.696 psia")
    lines += curve("Liquid Density", "Temperature: F", "Density: lb/ft3", density)
    lines += curve("Liquid Viscosity", "Temperature: F", "Viscosity: cP", viscosity)
    lines += curve("Vapor Viscosity", "Temperature: F", "Viscosity: cP", vapor)
    lines += fixed(MOLAR_MASS["Ammonia"])
    write_table("Fluid", "Ammonia", lines)


# ---------------------------------------------------------------------------------------
# Primary elements: discharge coefficient C = R1 + R2 * Re_D^(-exponent), pipe and bore in
# inches, beta = bore / pipe.

# ISO 5167-1:1991 (Reader-Harris/Gallagher came later): C = 0.5959 + 0.0312 b^2.1
# - 0.1840 b^8 + 0.0029 b^2.5 (10^6/Re_D)^0.75 + 0.0900 L1 b^4/(1-b^4) - 0.0337 L2 b^3.
# 0.0029 * (10^6)^0.75 = 91.7067.
STOLZ_R1 = "0.5959+0.0312*beta^2.1-0.1840*beta^8"
STOLZ_R2 = "91.7067*beta^2.5"

ELEMENTS = [
    # name, exponent, R1, R2, pitot, source
    ("Orifice Flange Taps", "0.75",
     STOLZ_R1 + "+0.0900*(1/pipe)*beta^4/(1-beta^4)-0.0337*(1/pipe)*beta^3", STOLZ_R2, "No",
     "ISO 5167-1:1991 orifice, flange taps (L1 = L2 = 1 in / D)"),
    ("Orifice Corner Taps", "0.75", STOLZ_R1, STOLZ_R2, "No",
     "ISO 5167-1:1991 orifice, corner taps (L1 = L2 = 0)"),
    ("Orifice Radius Taps", "0.75",
     STOLZ_R1 + "+0.0390*beta^4/(1-beta^4)-0.015839*beta^3", STOLZ_R2, "No",
     "ISO 5167-1:1991 orifice, D and D/2 taps (L1 = 1, L2 = 0.47)"),
    ("ISA 1932 Nozzle", "0.5", "0.9900-0.2262*beta^4.1", "0", "No",
     "ISO 5167-3:2003 ISA 1932 nozzle, high-Reynolds value (its Re term is dropped)"),
    ("Long Radius Nozzle", "0.5", "0.9965", "-6.53*beta^0.5", "No",
     "ISO 5167-3:2003 long radius nozzle: C = 0.9965 - 0.00653 b^0.5 (10^6/Re_D)^0.5"),
    ("Venturi Nozzle", "0.5", "0.9858-0.196*beta^4.5", "0", "No",
     "ISO 5167-3:2003 Venturi nozzle"),
    ("Venturi Machined", "0.5", "0.995", "0", "No",
     "ISO 5167-4:2003 classical Venturi tube, machined convergent section"),
    ("Venturi Rough Cast", "0.5", "0.984", "0", "No",
     "ISO 5167-4:2003 classical Venturi tube, as-cast convergent section"),
    ("Venturi Welded", "0.5", "0.985", "0", "No",
     "ISO 5167-4:2003 classical Venturi tube, rough-welded sheet-iron convergent section"),
    ("Pitot Tube", "0.5", "1", "0", "Yes",
     "ISO 3966:2008 Pitot static tube, coefficient taken as 1"),
]


def elements():
    for name, exponent, r1, r2, pitot, source in ELEMENTS:
        lines = header(name, source)
        lines += ["", "Property: Element Configuration", "Label:\tValue:",
                  "Reynolds Exponent\t" + exponent, "R1\t" + r1, "R2\t" + r2,
                  "Liquid\tYes", "Gas\tYes", "Steam\tYes", "Pitot\t" + pitot]
        write_table("Element", name, lines)


# ---------------------------------------------------------------------------------------
# Materials: linear expansion coefficients of AGA Report No. 3 Part 2 (2000) / API MPMS
# Chapter 14.3.2, in in/(in F), taken as constant over the range.

MATERIALS = [
    ("304 SS", 9.25e-6), ("316 SS", 9.25e-6), ("Carbon Steel", 6.20e-6), ("Monel", 7.95e-6),
]


def materials():
    for name, alpha in MATERIALS:
        lines = header(name, "AGA Report No. 3 Part 2 (2000), linear coefficient of expansion")
        lines += ["", "Property: Expansion Coefficient",
                  "Temperature: F\tTemperature: F\tCoefficient: in/in F",
                  "-100\t1000\t%s" % fmt(alpha)]
        write_table("Material", name, lines)


# ---------------------------------------------------------------------------------------
# Pipe schedules: outside diameter and wall thickness in inches, ASME B36.10M (carbon steel,
# schedules 40, 80 and 160) and ASME B36.19M (stainless, schedule 10S); inside diameter =
# OD - 2 x wall.

PIPE_OD = {
    0.5: 0.840, 0.75: 1.050, 1: 1.315, 1.25: 1.660, 1.5: 1.900, 2: 2.375, 2.5: 2.875,
    3: 3.500, 4: 4.500, 5: 5.563, 6: 6.625, 8: 8.625, 10: 10.750, 12: 12.750, 14: 14.000,
    16: 16.000, 18: 18.000, 20: 20.000, 24: 24.000,
}

PIPE_WALL = {
    "Schedule 40": {0.5: 0.109, 0.75: 0.113, 1: 0.133, 1.25: 0.140, 1.5: 0.145, 2: 0.154,
                    2.5: 0.203, 3: 0.216, 4: 0.237, 5: 0.258, 6: 0.280, 8: 0.322, 10: 0.365,
                    12: 0.406, 14: 0.438, 16: 0.500, 18: 0.562, 20: 0.594, 24: 0.688},
    "Schedule 80": {0.5: 0.147, 0.75: 0.154, 1: 0.179, 1.25: 0.191, 1.5: 0.200, 2: 0.218,
                    2.5: 0.276, 3: 0.300, 4: 0.337, 5: 0.375, 6: 0.432, 8: 0.500, 10: 0.594,
                    12: 0.688, 14: 0.750, 16: 0.844, 18: 0.938, 20: 1.031, 24: 1.219},
    "Schedule 160": {0.5: 0.188, 0.75: 0.219, 1: 0.250, 1.25: 0.250, 1.5: 0.281, 2: 0.344,
                     2.5: 0.375, 3: 0.438, 4: 0.531, 5: 0.625, 6: 0.719, 8: 0.906, 10: 1.125,
                     12: 1.312, 14: 1.406, 16: 1.594, 18: 1.781, 20: 1.969, 24: 2.344},
    "Schedule 10S": {0.5: 0.083, 0.75: 0.083, 1: 0.109, 1.25: 0.109, 1.5: 0.109, 2: 0.109,
                     2.5: 0.120, 3: 0.120, 4: 0.120, 5: 0.134, 6: 0.134, 8: 0.148, 10: 0.165,
                     12: 0.180, 14: 0.188, 16: 0.188, 18: 0.188, 20: 0.218, 24: 0.250},
}


def pipes():
    for name, walls in PIPE_WALL.items():
        standard = "ASME B36.19M" if name.endswith("S") else "ASME B36.10M"
        lines = header(name, standard + ", inside diameter = outside diameter - 2 x wall")
        lines += ["", "Property: Pipe Schedule", "Nominal Diameter: in\tActual Diameter: in"]
        for nominal in sorted(walls):
            inside = PIPE_OD[nominal] - 2 * walls[nominal]
            lines.append("%s\t%s" % (fmt(nominal), "%.3f" % inside))
        write_table("PipeSchedule", name, lines)


# ---------------------------------------------------------------------------------------
# Sensors for the Velmor custom-sensor path: six cubic segments T(x) = a x^3 + b x^2 + c x + d
# (x the sensor signal in ohms or mV, T in degrees C) between seven limits in signal units,
# and the reverse cubic x(T) ("dl curve").

def rtd_ohms(r0, t):
    """IEC 60751:2008 platinum resistance (alpha 0.00385)."""
    a, b, c = 3.9083e-3, -5.775e-7, -4.183e-12
    if t >= 0:
        return r0 * (1 + a * t + b * t * t)
    return r0 * (1 + a * t + b * t * t + c * (t - 100) * t ** 3)


# NIST Monograph 175 (ITS-90) reference functions E(t) in mV, coefficients from c0 upward;
# type K above 0 C adds a0 exp(a1 (t - a2)^2).
THERMOCOUPLES = {
    "K": [(-270.0, 0.0, [0.0, 0.394501280250e-01, 0.236223735980e-04, -0.328589067840e-06,
                         -0.499048287770e-08, -0.675090591730e-10, -0.574103274280e-12,
                         -0.310888728940e-14, -0.104516093650e-16, -0.198892668780e-19,
                         -0.163226974860e-22], None),
          (0.0, 1372.0, [-0.176004136860e-01, 0.389212049750e-01, 0.185587700320e-04,
                         -0.994575928740e-07, 0.318409457190e-09, -0.560728448890e-12,
                         0.560750590590e-15, -0.320207200030e-18, 0.971511471520e-22,
                         -0.121047212750e-25], (0.118597600000e+00, -0.118343200000e-03,
                                                0.126968600000e+03))],
    "J": [(-210.0, 760.0, [0.0, 0.503811878150e-01, 0.304758369300e-04, -0.856810657200e-07,
                           0.132281952950e-09, -0.170529583370e-12, 0.209480906970e-15,
                           -0.125383953360e-18, 0.156317256970e-22], None)],
    "T": [(-270.0, 0.0, [0.0, 0.387481063640e-01, 0.441944343470e-04, 0.118443231050e-06,
                         0.200329735540e-07, 0.901380195590e-09, 0.226511565930e-10,
                         0.360711542050e-12, 0.384939398830e-14, 0.282135219250e-16,
                         0.142515947790e-18, 0.487686622860e-21, 0.107955392700e-23,
                         0.139450270620e-26, 0.797951539270e-30], None),
          (0.0, 400.0, [0.0, 0.387481063640e-01, 0.332922278800e-04, 0.206182434040e-06,
                        -0.218822568460e-08, 0.109968809280e-10, -0.308157587720e-13,
                        0.454791352900e-16, -0.275129016730e-19], None)],
}


def thermocouple_mv(kind, t):
    for low, high, coefficients, exponential in THERMOCOUPLES[kind]:
        if low <= t <= high:
            e = sum(c * t ** i for i, c in enumerate(coefficients))
            if exponential:
                a0, a1, a2 = exponential
                e += a0 * math.exp(a1 * (t - a2) ** 2)
            return e
    raise ValueError("temperature outside the reference function: %s" % t)


SEGMENT_LABELS = (["Segment %d(limit)" % k for k in range(1, 8)]
                  + ["Segment %d(%s)" % (s, c) for s in range(1, 7) for c in "abcd"]
                  + ["DL Curve %s" % c for c in "ABCD"])

SENSORS = [
    # name, sensor type, signal(t), temperature limits of the six segments, reverse range
    ("PT100 IEC 60751", "RTD", lambda t: rtd_ohms(100.0, t),
     [-200, -100, 0, 150, 350, 600, 850], (-200, 850), "IEC 60751:2008, R0 = 100 ohm"),
    ("PT1000 IEC 60751", "RTD", lambda t: rtd_ohms(1000.0, t),
     [-200, -100, 0, 150, 350, 600, 850], (-200, 850), "IEC 60751:2008, R0 = 1000 ohm"),
    ("Type K ITS-90", "Thermocouple", lambda t: thermocouple_mv("K", t),
     [-200, -140, -60, 80, 300, 750, 1370], (-50, 100), "NIST Monograph 175 (ITS-90), type K"),
    ("Type J ITS-90", "Thermocouple", lambda t: thermocouple_mv("J", t),
     [-200, -130, -50, 100, 300, 550, 760], (-50, 100), "NIST Monograph 175 (ITS-90), type J"),
    ("Type T ITS-90", "Thermocouple", lambda t: thermocouple_mv("T", t),
     [-200, -130, -60, 0, 100, 250, 400], (-50, 100), "NIST Monograph 175 (ITS-90), type T"),
]


def cubic_fit(xs, ys):
    """Least-squares cubic y = a x^3 + b x^2 + c x + d; answers (a, b, c, d)."""
    return tuple(float(v) for v in numpy.polyfit(numpy.array(xs), numpy.array(ys), 3))


def sensors():
    for index, (name, kind, signal, limits, reverse, source) in enumerate(SENSORS):
        values = [signal(t) for t in limits]
        coefficients = []
        for low, high in zip(limits, limits[1:]):
            ts = list(numpy.linspace(low, high, 201))
            coefficients += cubic_fit([signal(t) for t in ts], ts)
        ts = list(numpy.linspace(reverse[0], reverse[1], 301))
        coefficients += cubic_fit(ts, [signal(t) for t in ts])
        lines = ["Version: 1", "Name: " + name, "Source: " + source,
                 "Sensor ID: %d" % (index + 1), "Sensor Type: " + kind, "Number of Segments: 6",
                 "Configuration: Custom", "", "Property: Sensor Configuration", "Label:\tValue:"]
        numbers = values + coefficients
        lines += ["%s\t%s" % (label, "%.10g" % number) for label, number in zip(SEGMENT_LABELS, numbers)]
        write_table("Sensor", name, lines)


def main():
    global OUT
    if len(sys.argv) > 1:
        OUT = sys.argv[1]
    water()
    gases()
    ammonia()
    elements()
    materials()
    pipes()
    sensors()
    return 0


if __name__ == "__main__":
    sys.exit(main())
