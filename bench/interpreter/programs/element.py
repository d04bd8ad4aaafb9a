class Palla:
    def __init__(self):
        self.v = 0
        self.w = 0

    def step(self):
        self.v = self.v + 1
        self.w = self.v * 2


palle = [Palla() for _ in range(300)]
for frame in range(400):
    for p in palle:
        p.step()
