s = "a"
t = "b"
n = "a"
y = 0
for _ in range(1000000):
    if s == "a":
        if t == "b":
            y = y + 1
        n = "c"
    if s == "c":
        n = "a"
    s = n
