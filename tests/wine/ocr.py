"""What the text recognition tests share: a path as the Windows programs
under Wine see it, and how far a reading is from the text it should be."""


def windows(path):
    return "Z:" + path.replace("/", "\\")


def distance(a, b):
    """Levenshtein: the fewest characters put in, left out or changed."""
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        previous, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (x != y))
    return row[-1]
