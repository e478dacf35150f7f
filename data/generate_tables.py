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
# The standard takes 0.0390 for the coefficient 0.0900 L1 of b^4/(1-b^4) when L1 >= 0.4333
# (flange taps: D <= 58.6 mm). The expression grammar has no min(); min(a, b) is written as
# (a + b - ((a - b)^2)^0.5) / 2.
FLANGE_L1_TERM = "(0.0900*(1/pipe)+0.0390-((0.0900*(1/pipe)-0.0390)^2)^0.5)/2"

ELEMENTS = [
    # name, exponent, R1, R2, pitot, source
    ("Orifice Flange Taps", "0.75",
     STOLZ_R1 + "+" + FLANGE_L1_TERM + "*beta^4/(1-beta^4)-0.0337*(1/pipe)*beta^3", STOLZ_R2, "No",
     "ISO 5167-1:1991 orifice, flange taps (L1 = L2 = 1 in / D), valid for D >= 50 mm"),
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

# Callendar-Van Dusen constants A, B, C: R(t) = R0 (1 + A t + B t^2 + C (t - 100) t^3), the
# C term below 0 C only.
IEC_60751 = (3.9083e-3, -5.775e-7, -4.183e-12)  # IEC 60751:2008, alpha 0.00385
JIS_C_1604_1981 = (3.9739e-3, -5.870e-7, -4.4e-12)  # JIS C 1604-1981 JPt100, alpha 0.003916


def rtd_ohms(r0, t, constants=IEC_60751):
    """Platinum resistance of the Callendar-Van Dusen equation (IEC 60751:2008 by default)."""
    a, b, c = constants
    if t >= 0:
        return r0 * (1 + a * t + b * t * t)
    return r0 * (1 + a * t + b * t * t + c * (t - 100) * t ** 3)


# NIST Monograph 175 (ITS-90) reference functions E(t) in mV, coefficients from c0 upward,
# as NIST publishes them in its ITS-90 Thermocouple Database (SRD 60, file allcoeff.tab);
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
                           -0.125383953360e-18, 0.156317256970e-22], None),
          (760.0, 1200.0, [0.296456256810e+03, -0.149761277860e+01, 0.317871039240e-02,
                           -0.318476867010e-05, 0.157208190040e-08, -0.306913690560e-12], None)],
    "B": [(0.0, 630.615, [0.0, -0.246508183460e-03, 0.590404211710e-05, -0.132579316360e-08,
                          0.156682919010e-11, -0.169445292400e-14, 0.629903470940e-18], None),
          (630.615, 1820.0, [-0.389381686210e+01, 0.285717474700e-01, -0.848851047850e-04,
                             0.157852801640e-06, -0.168353448640e-09, 0.111097940130e-12,
                             -0.445154310330e-16, 0.989756408210e-20, -0.937913302890e-24], None)],
    "E": [(-270.0, 0.0, [0.0, 0.586655087080e-01, 0.454109771240e-04, -0.779980486860e-06,
                         -0.258001608430e-07, -0.594525830570e-09, -0.932140586670e-11,
                         -0.102876055340e-12, -0.803701236210e-15, -0.439794973910e-17,
                         -0.164147763550e-19, -0.396736195160e-22, -0.558273287210e-25,
                         -0.346578420130e-28], None),
          (0.0, 1000.0, [0.0, 0.586655087100e-01, 0.450322755820e-04, 0.289084072120e-07,
                         -0.330568966520e-09, 0.650244032700e-12, -0.191974955040e-15,
                         -0.125366004970e-17, 0.214892175690e-20, -0.143880417820e-23,
                         0.359608994810e-27], None)],
    "N": [(-270.0, 0.0, [0.0, 0.261591059620e-01, 0.109574842280e-04, -0.938411115540e-07,
                         -0.464120397590e-10, -0.263033577160e-11, -0.226534380030e-13,
                         -0.760893007910e-16, -0.934196678350e-19], None),
          (0.0, 1300.0, [0.0, 0.259293946010e-01, 0.157101418800e-04, 0.438256272370e-07,
                         -0.252611697940e-09, 0.643118193390e-12, -0.100634715190e-14,
                         0.997453389920e-18, -0.608632456070e-21, 0.208492293390e-24,
                         -0.306821961510e-28], None)],
    "R": [(-50.0, 1064.18, [0.0, 0.528961729765e-02, 0.139166589782e-04, -0.238855693017e-07,
                            0.356916001063e-10, -0.462347666298e-13, 0.500777441034e-16,
                            -0.373105886191e-19, 0.157716482367e-22, -0.281038625251e-26], None),
          (1064.18, 1664.5, [0.295157925316e+01, -0.252061251332e-02, 0.159564501865e-04,
                             -0.764085947576e-08, 0.205305291024e-11, -0.293359668173e-15], None),
          (1664.5, 1768.1, [0.152232118209e+03, -0.268819888545e+00, 0.171280280471e-03,
                            -0.345895706453e-07, -0.934633971046e-14], None)],
    "S": [(-50.0, 1064.18, [0.0, 0.540313308631e-02, 0.125934289740e-04, -0.232477968689e-07,
                            0.322028823036e-10, -0.331465196389e-13, 0.255744251786e-16,
                            -0.125068871393e-19, 0.271443176145e-23], None),
          (1064.18, 1664.5, [0.132900444085e+01, 0.334509311344e-02, 0.654805192818e-05,
                             -0.164856259209e-08, 0.129989605174e-13], None),
          (1664.5, 1768.1, [0.146628232636e+03, -0.258430516752e+00, 0.163693574641e-03,
                            -0.330439046987e-07, -0.943223690612e-14], None)],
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


def fit_error(signal, low, high):
    """Largest error in degrees C of the segment cubic fitted between low and high."""
    ts = numpy.linspace(low, high, 201)
    xs = [signal(t) for t in ts]
    a, b, c, d = cubic_fit(xs, list(ts))
    return max(abs(((a * x + b) * x + c) * x + d - t) for x, t in zip(xs, ts))


def even_error_limits(signal, low, high, segments):
    """Segment limits (whole degrees C) from low to high that share the fit error about
    evenly: the smallest error for which segments as long as it allows, laid one after the
    other from low, reach high."""
    def reach(start, tolerance):
        # The farthest whole degree a segment from start can reach within the tolerance.
        if fit_error(signal, start, high) <= tolerance:
            return high
        short, long = start + 1, high
        while long - short > 1:
            middle = (short + long) // 2
            if fit_error(signal, start, middle) <= tolerance:
                short = middle
            else:
                long = middle
        return short

    def lay(tolerance):
        limits = [low]
        while limits[-1] < high and len(limits) <= segments:
            limits.append(reach(limits[-1], tolerance))
        return limits

    below, above = 0.0, fit_error(signal, low, high)
    for _ in range(24):
        middle = (below + above) / 2
        laid = lay(middle)
        if laid[-1] >= high and len(laid) <= segments + 1:
            above = middle
        else:
            below = middle
    limits = lay(above)
    while len(limits) < segments + 1:  # a sensor that needs fewer segments splits its last
        limits.insert(-1, (limits[-2] + limits[-1]) // 2)
    return limits


def sensor_table(name, sensor_id, kind, configuration, source, limits, segment_values, dl_curve):
    lines = ["Version: 1", "Name: " + name, "Source: " + source,
             "Sensor ID: %d" % sensor_id, "Sensor Type: " + kind, "Number of Segments: 6",
             "Configuration: " + configuration, "", "Property: Sensor Configuration", "Label:\tValue:"]
    numbers = list(limits) + list(segment_values) + list(dl_curve)
    lines += ["%s\t%s" % (label, "%.10g" % number) for label, number in zip(SEGMENT_LABELS, numbers)]
    write_table("Sensor", name, lines)


def fitted(signal, limits, reverse):
    """Signal values at the limits, the six segment cubics and the dl curve of a sensor."""
    values = [signal(t) for t in limits]
    coefficients = []
    for low, high in zip(limits, limits[1:]):
        ts = list(numpy.linspace(low, high, 201))
        coefficients += cubic_fit([signal(t) for t in ts], ts)
    ts = list(numpy.linspace(reverse[0], reverse[1], 301))
    return values, coefficients, cubic_fit(ts, [signal(t) for t in ts])


# The thirteen sensors a Velmor transmitter knows by name, with their codes (the Sensor ID)
# and the range limits of each code in degrees C (mV, ohm). The transmitter linearises these
# itself; the tables give the configure card the segments it copies for them.
# name, code, sensor type, signal(t) or None for a reading that is its own signal, lower and
# upper limit, limits laid by hand before the even-error ones, dl curve range, source
STANDARD_SENSORS = [
    ("RTDPT100D", 1, "RTD", lambda t: rtd_ohms(100.0, t), -200, 850, [], (-200, 850),
     "IEC 60751:2008 (alpha 0.00385), R0 = 100 ohm"),
    ("RTDPT100J", 2, "RTD", lambda t: rtd_ohms(100.0, t, JIS_C_1604_1981), -200, 640, [], (-200, 640),
     "JIS C 1604-1981 JPt100 (alpha 0.003916), R0 = 100 ohm"),
    ("RTDPT200", 3, "RTD", lambda t: rtd_ohms(200.0, t), -200, 850, [], (-200, 850),
     "IEC 60751:2008 (alpha 0.00385), R0 = 200 ohm"),
    # Type B's emf is not single-valued below about 42 C and tiny up to 100 C: its first
    # segment, 0 to 50 C, is laid by hand and means little; the fit is within a few degrees
    # from 50 C and within 1 C from 100 C up.
    ("ThermocoupleB", 4, "Thermocouple", lambda t: thermocouple_mv("B", t), 0, 1820, [0, 50], (0, 100),
     "NIST Monograph 175 (ITS-90), type B"),
    ("ThermocoupleE", 5, "Thermocouple", lambda t: thermocouple_mv("E", t), -200, 1000, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type E"),
    ("ThermocoupleJ", 6, "Thermocouple", lambda t: thermocouple_mv("J", t), -200, 1200, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type J"),
    ("ThermocoupleK", 7, "Thermocouple", lambda t: thermocouple_mv("K", t), -200, 1370, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type K"),
    ("ThermocoupleN", 8, "Thermocouple", lambda t: thermocouple_mv("N", t), -200, 1300, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type N"),
    ("ThermocoupleR", 9, "Thermocouple", lambda t: thermocouple_mv("R", t), -50, 1760, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type R"),
    ("ThermocoupleS", 10, "Thermocouple", lambda t: thermocouple_mv("S", t), -50, 1760, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type S"),
    ("ThermocoupleT", 11, "Thermocouple", lambda t: thermocouple_mv("T", t), -250, 400, [], (-50, 100),
     "NIST Monograph 175 (ITS-90), type T"),
    ("MilliVolts", 12, "mV", None, -20, 120, [], None, "linear: the reading in mV is the signal"),
    ("3WireOhms", 13, "Ohms", None, 0, 2000, [], None, "linear: the reading in ohm is the signal"),
]


def sensors():
    for index, (name, kind, signal, limits, reverse, source) in enumerate(SENSORS):
        values, coefficients, dl_curve = fitted(signal, limits, reverse)
        sensor_table(name, index + 1, kind, "Custom", source, values, coefficients, dl_curve)
    for name, code, kind, signal, low, high, by_hand, reverse, source in STANDARD_SENSORS:
        if signal is None:
            # Seven even limits, each segment T = x, and the dl curve x = T: exact, no fit.
            limits = [low + (high - low) * k / 6.0 for k in range(7)]
            sensor_table(name, code, kind, "Standard", source, limits, [0, 0, 1, 0] * 6, [0, 0, 1, 0])
            continue
        start = by_hand[-1] if by_hand else low
        limits = by_hand[:-1] + even_error_limits(signal, start, high, 6 - max(len(by_hand) - 1, 0))
        values, coefficients, dl_curve = fitted(signal, limits, reverse)
        sensor_table(name, code, kind, "Standard", source, values, coefficients, dl_curve)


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
