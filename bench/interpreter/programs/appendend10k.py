t = ""
for _ in range(10000):
    t = t + "a"
