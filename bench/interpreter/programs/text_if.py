s = "abc"
y = 0
for _ in range(1000000):
    if s == "abc":
        y = y + 1
