t = ""
for _ in range(40000):
    t = t + "a"
