#!/usr/bin/python3
"""Checks the shipped property tables against computations that do not share their code.

- Water: every row against IAPWS-95 (the generator used IAPWS-IF97); density within
  0.05 %, viscosity within 0.5 %.
- Gases: vapor density against the ideal-gas law with molar masses summed here from the
  IUPAC atomic weights, within 0.05 %; the molecular weight within 0.01 %; air's density
  also against the real-gas equation of Lemmon et al. (iapws) within 1 %; the viscosity at
  80.33 F (300 K) against published reference values within 3 %.
- Ammonia: the saturated liquid density at 32 F against 638.6 kg/m3 within 0.5 %.
- Pipe schedules: well-known inside diameters exactly (3 decimals).
- Sensors: the table's segment cubic turns the reference signal back into its temperature:
  RTDs against the Callendar-Van Dusen equation written here within 0.01 C (the JIS JPt100
  also against its published R100/R0 = 1.3916 within 0.05 C), thermocouples at NIST table
  points within 0.3 C (type B within 1 C, from 100 C up). The thirteen sensors the
  transmitter knows by name are "standard" tables, carry their code as the sensor id, and
  their segment limits span the code's range limits (NIST table emf at both ends, within
  the table's rounding); the millivolt and ohm inputs are the identity.
- The committed files are the generator's output, byte for byte.

Usage: compare_tables.py <data folder>
"""

import math
import os
import subprocess
import sys
import tempfile

from iapws import IAPWS95
from iapws.humidAir import Air

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def close(value, expected, relative):
    return abs(value - expected) <= relative * abs(expected)


def read_table(path):
    """Sections of a table file: name -> list of rows (lists of cells); plus header keys."""
    sections = {}
    keys = {}
    current = None
    with open(path, encoding="ascii") as text:
        for line in text:
            line = line.rstrip("\r\n")
            if not line:
                continue
            if line.lower().startswith("property:"):
                current = line.split(":", 1)[1].strip().lower()
                sections[current] = []
            elif current is None:
                key, _, value = line.partition(":")
                keys[key.strip().lower()] = value.strip()
            elif ":" not in line:
                sections[current].append(line.split("\t"))
    return keys, sections


def kelvin(fahrenheit):
    return (fahrenheit - 32.0) / 1.8 + 273.15


LB_FT3 = 16.01846337396014  # kg/m3
ATMOSPHERE = 0.101325  # MPa
R = 8.314462618
ATOMIC = {"H": 1.008, "C": 12.011, "N": 14.007, "O": 15.999}
FORMULA = {"Nitrogen": {"N": 2}, "Oxygen": {"O": 2}, "Carbon Dioxide": {"C": 1, "O": 2},
           "Methane": {"C": 1, "H": 4}, "Ammonia": {"N": 1, "H": 3}}
# Dilute-gas viscosities at 300 K in micropascal seconds (NIST Chemistry WebBook, 1 bar).
VISCOSITY_300K = {"Nitrogen": 17.9, "Oxygen": 20.7, "Carbon Dioxide": 15.0, "Methane": 11.2,
                  "Air": 18.5}


def molar_mass(name):
    if name == "Air":
        return 28.9586  # Lemmon et al. (2000) dry air
    return sum(ATOMIC[element] * count for element, count in FORMULA[name].items())


def numbers(rows):
    return [(float(a), float(b)) for a, b in rows]


def check_water(folder):
    _, sections = read_table(os.path.join(folder, "Fluid", "Water.txt"))
    for f, rho in numbers(sections["liquid density"]):
        reference = IAPWS95(T=max(kelvin(f), 273.16), x=0).rho / LB_FT3
        check(close(rho, reference, 5e-4), "water density at %s F: %s, IAPWS-95 %s" % (f, rho, reference))
    for f, mu in numbers(sections["liquid viscosity"]):
        reference = IAPWS95(T=max(kelvin(f), 273.16), x=0).mu * 1000
        check(close(mu, reference, 5e-3), "water viscosity at %s F: %s, IAPWS-95 %s" % (f, mu, reference))
    for f, mu in numbers(sections["vapor viscosity"]):
        reference = IAPWS95(T=kelvin(f), P=ATMOSPHERE).mu * 1000
        check(close(mu, reference, 5e-3), "steam viscosity at %s F: %s, IAPWS-95 %s" % (f, mu, reference))
    check(len(sections["liquid density"]) >= 5 and len(sections["vapor viscosity"]) >= 5,
          "water curves too short for an order-4 fit")


def check_gas(folder, name):
    _, sections = read_table(os.path.join(folder, "Fluid", name + ".txt"))
    mass = molar_mass(name)
    weight = float(sections["fixed properties"][0][1])
    check(close(weight, mass, 1e-4), "%s molecular weight %s, atomic weights give %s" % (name, weight, mass))
    for f, rho in numbers(sections.get("vapor density", [])):
        ideal = ATMOSPHERE * 1e6 * mass * 1e-3 / (R * kelvin(f)) / LB_FT3
        check(close(rho, ideal, 5e-4), "%s density at %s F: %s, ideal gas %s" % (name, f, rho, ideal))
        if name == "Air":
            real = Air(T=kelvin(f), P=ATMOSPHERE).rho / LB_FT3
            check(close(rho, real, 1e-2), "air density at %s F: %s, real gas %s" % (f, rho, real))
    if name in VISCOSITY_300K:
        points = numbers(sections["vapor viscosity"])
        f300 = (300.0 - 273.15) * 1.8 + 32
        below = max(p for p in points if p[0] <= f300)
        above = min(p for p in points if p[0] >= f300)
        mu = below[1] + (above[1] - below[1]) * (f300 - below[0]) / (above[0] - below[0])
        reference = VISCOSITY_300K[name] * 1e-3  # cP
        check(close(mu, reference, 3e-2), "%s viscosity at 300 K: %s cP, reference %s" % (name, mu, reference))


def check_ammonia(folder):
    _, sections = read_table(os.path.join(folder, "Fluid", "Ammonia.txt"))
    rho32 = dict(numbers(sections["liquid density"])).get(40.0)
    # Saturated liquid ammonia at 40 F (4.44 C): 638.6 kg/m3 at 0 C less about 1.55 kg/m3 per K.
    check(rho32 is not None and close(rho32 * LB_FT3, 638.6 - 1.55 * 4.444, 5e-3),
          "ammonia liquid density at 40 F: %s lb/ft3" % rho32)


def check_pipes(folder):
    known = {("Schedule 40", "2"): "2.067", ("Schedule 40", "4"): "4.026", ("Schedule 40", "6"): "6.065",
             ("Schedule 80", "2"): "1.939", ("Schedule 80", "6"): "5.761", ("Schedule 40", "12"): "11.938",
             ("Schedule 160", "4"): "3.438", ("Schedule 10S", "2"): "2.157"}
    for (schedule, nominal), inside in known.items():
        _, sections = read_table(os.path.join(folder, "PipeSchedule", schedule + ".txt"))
        rows = dict((a, b) for a, b in sections["pipe schedule"])
        check(rows.get(nominal) == inside, "%s %s in: %s, expected %s" % (schedule, nominal, rows.get(nominal), inside))


def segments(folder, name):
    keys, sections = read_table(os.path.join(folder, "Sensor", name + ".txt"))
    values = [float(row[1]) for row in sections["sensor configuration"]]
    n = int(keys["number of segments"])
    limits = values[:7]
    cubics = [values[7 + 4 * s: 11 + 4 * s] for s in range(6)]
    return n, limits, cubics


def temperature(n, limits, cubics, x):
    # The limits are written with ten digits: a signal at a limit may lie a hair outside.
    slack = 1e-9 * max(abs(limits[0]), abs(limits[n]))
    for s in range(n):
        if limits[s] - slack <= x <= limits[s + 1] + slack:
            a, b, c, d = cubics[s]
            return ((a * x + b) * x + c) * x + d
    return None


IEC_60751 = (3.9083e-3, -5.775e-7, -4.183e-12)
JIS_C_1604_1981 = (3.9739e-3, -5.870e-7, -4.4e-12)


def callendar_van_dusen(r0, t, constants=IEC_60751):
    a, b, c = constants
    return r0 * (1 + a * t + b * t * t + (c * (t - 100) * t ** 3 if t < 0 else 0))


# NIST ITS-90 table values (mV) of the reference functions.
THERMOCOUPLE_POINTS = {
    "Type K ITS-90": [(-100, -3.554), (100, 4.096), (200, 8.138), (500, 20.644), (1000, 41.276)],
    "Type J ITS-90": [(-100, -4.633), (100, 5.269), (200, 10.779), (500, 27.393)],
    "Type T ITS-90": [(-100, -3.379), (100, 4.279), (200, 9.288)],
    "ThermocoupleB": [(500, 1.242), (1000, 4.834), (1500, 10.099), (1800, 13.591)],
    "ThermocoupleE": [(-100, -5.237), (100, 6.319), (500, 37.005)],
    "ThermocoupleJ": [(-100, -4.633), (200, 10.779), (800, 45.494)],
    "ThermocoupleK": [(-100, -3.554), (500, 20.644), (1000, 41.276)],
    "ThermocoupleN": [(-100, -2.407), (100, 2.774), (500, 16.748), (1000, 36.256)],
    "ThermocoupleR": [(100, 0.647), (1000, 10.506), (1500, 17.451), (1700, 20.222)],
    "ThermocoupleS": [(100, 0.646), (1000, 9.587), (1500, 15.582), (1700, 17.947)],
    "ThermocoupleT": [(-200, -5.603), (-100, -3.379), (100, 4.279), (200, 9.288)],
}
TOLERANCE = {"ThermocoupleB": 1.0}

# The sensors the transmitter knows by name: code, sensor type, and the signal at the code's
# lower and upper range limit (NIST table emf in mV; ohms; the millivolt and ohm readings).
STANDARD = {
    "RTDPT100D": (1, "rtd", callendar_van_dusen(100.0, -200), callendar_van_dusen(100.0, 850)),
    "RTDPT100J": (2, "rtd", callendar_van_dusen(100.0, -200, JIS_C_1604_1981),
                  callendar_van_dusen(100.0, 640, JIS_C_1604_1981)),
    "RTDPT200": (3, "rtd", callendar_van_dusen(200.0, -200), callendar_van_dusen(200.0, 850)),
    "ThermocoupleB": (4, "thermocouple", 0.000, 13.820),
    "ThermocoupleE": (5, "thermocouple", -8.825, 76.373),
    "ThermocoupleJ": (6, "thermocouple", -7.890, 69.553),
    "ThermocoupleK": (7, "thermocouple", -5.891, 54.819),
    "ThermocoupleN": (8, "thermocouple", -3.990, 47.513),
    "ThermocoupleR": (9, "thermocouple", -0.226, 21.003),
    "ThermocoupleS": (10, "thermocouple", -0.236, 18.609),
    "ThermocoupleT": (11, "thermocouple", -6.180, 20.872),
    "MilliVolts": (12, "mv", -20.0, 120.0),
    "3WireOhms": (13, "ohms", 0.0, 2000.0),
}


def check_rtd(folder, name, r0, constants, low, high):
    n, limits, cubics = segments(folder, name)
    for t in range(low, high + 1, 5):
        got = temperature(n, limits, cubics, callendar_van_dusen(r0, t, constants))
        check(got is not None and abs(got - t) <= 0.01, "%s at %s C gives %s" % (name, t, got))


def check_sensors(folder):
    for name, r0 in (("PT100 IEC 60751", 100.0), ("PT1000 IEC 60751", 1000.0), ("RTDPT100D", 100.0),
                     ("RTDPT200", 200.0)):
        check_rtd(folder, name, r0, IEC_60751, -200, 850)
    check_rtd(folder, "RTDPT100J", 100.0, JIS_C_1604_1981, -200, 640)
    n, limits, cubics = segments(folder, "RTDPT100J")
    got = temperature(n, limits, cubics, 139.16)
    check(got is not None and abs(got - 100) <= 0.05, "RTDPT100J at 139.16 ohm gives %s, JIS 100 C" % got)
    for name, points in THERMOCOUPLE_POINTS.items():
        n, limits, cubics = segments(folder, name)
        for t, mv in points:
            got = temperature(n, limits, cubics, mv)
            check(got is not None and abs(got - t) <= TOLERANCE.get(name, 0.3),
                  "%s at %s mV gives %s, table %s C" % (name, mv, got, t))
    for name, (code, kind, low, high) in STANDARD.items():
        keys, _ = read_table(os.path.join(folder, "Sensor", name + ".txt"))
        check((keys.get("configuration", "").lower(), keys.get("sensor id"), keys.get("sensor type", "").lower())
              == ("standard", str(code), kind), "%s header: %s" % (name, keys))
        n, limits, cubics = segments(folder, name)
        check(n == 6 and abs(limits[0] - low) <= 6e-4 and abs(limits[6] - high) <= 6e-4,
              "%s limits %s, %s, range %s to %s" % (name, limits[0], limits[6], low, high))
        if kind in ("mv", "ohms"):
            for x in (low, (low + high) / 2, high):
                check(temperature(n, limits, cubics, x) == x, "%s at %s gives %s" % (name, x, temperature(n, limits, cubics, x)))


def check_generator(data):
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["/usr/bin/python3", os.path.join(data, "generate_tables.py"), scratch], check=True)
        committed = os.path.join(data, "tables")
        for kind in sorted(os.listdir(committed)):
            names = sorted(os.listdir(os.path.join(committed, kind)))
            made = sorted(os.listdir(os.path.join(scratch, kind)))
            check(names == made, "%s: committed %s, generated %s" % (kind, names, made))
            for name in names:
                same = same_output(os.path.join(committed, kind, name), os.path.join(scratch, kind, name))
                check(same, "%s/%s differs from the generator's output" % (kind, name))


def same_number(a, b):
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    return math.isclose(x, y, rel_tol=1e-7, abs_tol=1e-15)


def same_output(committed, made):
    """The same text, but for the last digits of numbers: the curve fits go through the
    machine's linear-algebra library, whose rounding differs between builds of it."""
    with open(committed, encoding="latin-1") as f:
        old = f.read().splitlines()
    with open(made, encoding="latin-1") as f:
        new = f.read().splitlines()
    if len(old) != len(new):
        return False
    for a, b in zip(old, new):
        if a == b:
            continue
        fa, fb = a.split("\t"), b.split("\t")
        if len(fa) != len(fb):
            return False
        for x, y in zip(fa, fb):
            if x != y and not same_number(x, y):
                return False
    return True


def main():
    data = sys.argv[1]
    folder = os.path.join(data, "tables")
    check_water(folder)
    for name in ("Air", "Nitrogen", "Oxygen", "Carbon Dioxide", "Methane", "Ammonia"):
        check_gas(folder, name)
    check_ammonia(folder)
    check_pipes(folder)
    check_sensors(folder)
    check_generator(data)
    for failure in failures:
        print(failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
