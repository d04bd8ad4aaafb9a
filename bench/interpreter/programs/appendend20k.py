t = ""
for _ in range(20000):
    t = t + "a"
