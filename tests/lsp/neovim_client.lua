-- Neovim's built-in LSP client against prg2zarvo --lsp, as a person uses
-- it on a converted tree. Run headless by neovim_test.sh, which makes the
-- tree; every check is at an exact place. The result goes to the file
-- PRG2ZARVO_RESULT: "ok", or "FAIL ..." with what was found.
local tree = os.getenv('PRG2ZARVO_TREE')
local binary = os.getenv('PRG2ZARVO_BINARY')
local result = io.open(os.getenv('PRG2ZARVO_RESULT'), 'w')

local function finish(text, status)
  result:write(text .. '\n')
  result:close()
  vim.cmd((status == 0 and 'qall!') or ('cquit ' .. status))
end

local function check(condition, what)
  if not condition then error(what, 2) end
end

-- "LINE:COL-LINE:COL CODE" of each diagnostic of `buffer`, sorted by line.
local function shown(buffer)
  local items = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do
    local code = d.user_data and d.user_data.lsp and d.user_data.lsp.code or d.code or '-'
    table.insert(items, { d.lnum, string.format('%d:%d-%d:%d %s', d.lnum, d.col, d.end_lnum,
                                                d.end_col, code) })
  end
  table.sort(items, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
  local texts = {}
  for _, item in ipairs(items) do table.insert(texts, item[2]) end
  return table.concat(texts, ', ')
end

-- The ledger's id of each diagnostic of `buffer`, by line ("LINE ID").
local function ids(buffer)
  local items = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do
    local data = d.user_data and d.user_data.lsp and d.user_data.lsp.data
    table.insert(items, d.lnum .. ' ' .. tostring(data and data.id))
  end
  table.sort(items)
  return table.concat(items, ', ')
end

-- The ids the conversion's JSON report gives its items, "LINE ID" each
-- with its line of the output from 0.
local function reported_ids(report)
  local file = io.open(report)
  check(file ~= nil, 'no report ' .. report)
  local items = {}
  for _, item in ipairs(vim.json.decode(file:read('*a')).files[1].work_items) do
    table.insert(items, (item.output_line - 1) .. ' ' .. item.id)
  end
  file:close()
  table.sort(items)
  return items
end

-- The length of line `line` (from 0) of `buffer`: where an item that
-- covers the whole line ends.
local function line_end(buffer, line)
  return #vim.api.nvim_buf_get_lines(buffer, line, line + 1, false)[1]
end

-- Waits until the diagnostics of `buffer` read `expected`.
local function expect_diagnostics(buffer, expected, what)
  vim.wait(10000, function() return shown(buffer) == expected end, 10)
  check(shown(buffer) == expected, what .. ': diagnostics "' .. shown(buffer) .. '", not "' ..
        expected .. '"')
end

local ok, failure = pcall(function()
  local cursor
  local client_id = vim.lsp.start_client({
    name = 'prg2zarvo',
    cmd = { binary, '--lsp' },
    root_dir = tree,
  })
  check(client_id ~= nil, 'the server did not start')

  -- The converted output: its work items.
  vim.cmd('edit ' .. tree .. '/app/MAIN.pgm')
  local output = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(output, client_id)
  expect_diagnostics(output, '0:0-0:' .. line_end(output, 0) ..
                     ' select-alias, 5:0-5:6 abbreviated-keyword', 'opened')
  -- Each item carries the id the command line's report gives it.
  local converted = reported_ids(os.getenv('PRG2ZARVO_REPORT'))
  check(#converted == 2 and ids(output) == table.concat(converted, ', '),
        'ids "' .. ids(output) .. '", not "' .. table.concat(converted, ', ') .. '"')

  -- The warning line deleted in the buffer: its item goes, the other moves up
  -- and keeps its id.
  vim.api.nvim_buf_set_lines(output, 0, 1, false, {})
  expect_diagnostics(output, '4:0-4:6 abbreviated-keyword', 'warning line deleted')
  local moved = '4 ' .. converted[2]:match(' (.*)')
  check(ids(output) == moved, 'ids "' .. ids(output) .. '", not "' .. moved .. '"')

  -- An output under its project's output-dir: its item, and its source
  -- line found below the project's root.
  vim.cmd('edit ' .. tree .. '/lib/out/code/LIB.pgm')
  local placed = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(placed, client_id)
  expect_diagnostics(placed, '2:0-2:6 abbreviated-keyword', 'under output-dir')
  vim.api.nvim_win_set_cursor(0, { 3, 1 })
  vim.lsp.buf.definition()
  vim.wait(10000, function() return vim.api.nvim_buf_get_name(0):match('LIB%.prg$') ~= nil end, 10)
  check(vim.api.nvim_buf_get_name(0) == tree .. '/lib/code/LIB.prg',
        'definition under output-dir opened ' .. vim.api.nvim_buf_get_name(0))
  cursor = vim.api.nvim_win_get_cursor(0)
  check(cursor[1] == 3 and cursor[2] == 0,
        'definition under output-dir went to ' .. cursor[1] .. ':' .. cursor[2] .. ', not 3:0')
  vim.cmd('buffer ' .. output)

  -- Go to definition on the shortened keyword's line: its source line.
  vim.api.nvim_win_set_cursor(0, { 5, 2 })
  vim.lsp.buf.definition()
  vim.wait(10000, function() return vim.api.nvim_buf_get_name(0):match('MAIN%.prg$') ~= nil end, 10)
  check(vim.api.nvim_buf_get_name(0):match('MAIN%.prg$') ~= nil,
        'definition did not open the source: ' .. vim.api.nvim_buf_get_name(0))
  cursor = vim.api.nvim_win_get_cursor(0)
  check(cursor[1] == 6 and cursor[2] == 0,
        'definition went to ' .. cursor[1] .. ':' .. cursor[2] .. ', not 6:0')

  -- In the source: the abbreviation's quick fix.
  local source = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(source, client_id)
  expect_diagnostics(source, '0:0-0:8 select-alias, 5:0-5:6 abbreviated-keyword', 'source')
  local client = vim.lsp.get_client_by_id(client_id)
  local answer = client.request_sync('textDocument/codeAction', {
    textDocument = { uri = vim.uri_from_bufnr(source) },
    range = { start = { line = 5, character = 0 }, ['end'] = { line = 5, character = 0 } },
    context = { diagnostics = {}, only = { 'quickfix' } },
  }, 10000, source)
  check(answer and answer.result and #answer.result == 1, 'no single quick fix')
  local fix = answer.result[1]
  check(fix.title == 'Write SELECT in full (safe fix)' and fix.isPreferred,
        'quick fix "' .. tostring(fix.title) .. '"')
  vim.lsp.util.apply_workspace_edit(fix.edit, client.offset_encoding or 'utf-16')
  local line = vim.api.nvim_buf_get_lines(source, 5, 6, false)[1]
  check(line == 'SELECT 2', 'the fixed line reads "' .. line .. '"')
  expect_diagnostics(source, '0:0-0:8 select-alias, 5:0-5:8 select-alias', 'fixed')

  -- Both saved, then "Convert this file": the hand edit and the source's
  -- change merged.
  vim.cmd('silent wall')
  answer = client.request_sync('workspace/executeCommand', {
    command = 'prg2zarvo.convertFile',
    arguments = { vim.uri_from_bufnr(source) },
  }, 20000, source)
  check(answer and answer.result, 'Convert this file: ' .. vim.inspect(answer))
  check(answer.result.status == 'merged', 'Convert this file reached ' ..
        tostring(answer.result.status))
  check(answer.result.work_left == 1, 'work left ' .. tostring(answer.result.work_left))

  -- The output read again: the new warning line is its one item.
  vim.cmd('buffer ' .. output)
  vim.cmd('edit!')
  vim.lsp.buf_attach_client(output, client_id)
  expect_diagnostics(output, '4:0-4:' .. line_end(output, 4) .. ' select-alias', 'converted')
  client.stop()
end)

if ok then finish('ok', 0) else finish('FAIL ' .. tostring(failure), 1) end
