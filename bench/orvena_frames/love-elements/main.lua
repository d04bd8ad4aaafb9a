-- The anchor of orvena_frames' "1,000 small elements": the same 64 x 64
-- picture drawn 1,000 times at a tenth of its size, 40 columns of 25, every
-- sprite a pixel further right each frame, unpaced (no vsync, no sleep).
--   IMAGE=gamedata/sprites/spr_esemplare.png SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 love bench/orvena_frames/love-elements
-- After WARMUP frames it times FRAMES more and prints the mean wall time of a
-- frame and the CPU time of all the process's threads a frame.
local WARMUP = tonumber(os.getenv("WARMUP") or "10")
local FRAMES = tonumber(os.getenv("FRAMES") or "60")
local sprites, image = {}, nil

function love.load()
  local path = os.getenv("IMAGE") or "gamedata/sprites/spr_esemplare.png"
  local file = assert(io.open(path, "rb"))
  local bytes = file:read("*a")
  file:close()
  image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "picture.png")))
  for row = 0, 24 do
    for column = 0, 39 do sprites[#sprites + 1] = {x = column * 24 + 10, y = row * 27 + 10} end
  end
end

local function frame()
  for i = 1, #sprites do
    local s = sprites[i]
    s.x = s.x + 1
    love.graphics.draw(image, s.x, s.y, 0, 0.1, 0.1)
  end
end

function love.run()
  love.load()
  local frames, wall0, cpu0 = 0, 0, 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    love.graphics.origin()
    love.graphics.clear(1, 1, 1, 1)
    frame()
    love.graphics.present()
    frames = frames + 1
    if frames == WARMUP then wall0, cpu0 = love.timer.getTime(), os.clock() end
    if frames == WARMUP + FRAMES then
      local wall, cpu = (love.timer.getTime() - wall0) / FRAMES, (os.clock() - cpu0) / FRAMES
      print(string.format("love-elements %d sprites %d frames: %.2f ms a frame (%.1f fps), all threads %.2f ms; renderer %s",
        #sprites, FRAMES, wall * 1e3, 1 / wall, cpu * 1e3, select(2, love.graphics.getRendererInfo())))
      return 0
    end
  end
end
