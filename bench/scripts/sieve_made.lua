local n, count, sum = 5000, 0, 0
for r = 0, 1999 do
  local flags = {}
  for i = 1, n do flags[i] = true end
  flags[1] = false
  flags[2] = false
  local i = 2
  while i * i < n do
    if flags[i + 1] then
      for j = i * i, n - 1, i do flags[j + 1] = false end
    end
    i = i + 1
  end
  count = 0
  for i = 1, n do if flags[i] then count = count + 1 end end
  sum = (sum + count) % 1000003
end
print("sieve_made " .. count .. " " .. sum)
