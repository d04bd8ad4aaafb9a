class Palla:
    def __init__(self):
        self.v = 0
        self.w = 0

    def step(self):
        self.v = self.v + 1
        if self.v > 200:
            self.w = self.w + 1


palle = [Palla() for _ in range(300)]
for frame in range(400):
    for p in palle:
        p.step()
